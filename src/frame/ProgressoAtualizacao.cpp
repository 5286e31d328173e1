/*
 * Shows the progress of a long job in a dialog that is built by the first report needing it. The
 * text calls each store one string and go through mostraTexto(), which composes the label, resizes
 * the window and lets it paint; avanca() moves the bar in the same way. Both reach the dialog
 * through janela(), so without a QApplication the texts are kept and nothing is drawn.
 */
#include "ProgressoAtualizacao.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// A progress dialog of a fixed width whose height follows its wrapped text.
class TJanelaAtualizacao : public QProgressDialog {
public:
    TJanelaAtualizacao(QLabel *rotulo)
        : QProgressDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
          m_rotulo(rotulo) {
        setLabel(rotulo);
    }
    QSize sizeHint() const override {
        const QSize base = QProgressDialog::sizeHint();
        const int margem = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
        // The height the text needs once wrapped to the inner width: with margins of 11 that is
        // 600 - 22 = 578 pixels. The result puts it in place of the label's own hint within the
        // base height.
        const int texto = m_rotulo->heightForWidth(TProgressoAtualizacao::Largura - 2 * margem);
        return {TProgressoAtualizacao::Largura, base.height() - m_rotulo->sizeHint().height() + texto};
    }

private:
    QLabel *m_rotulo;
};

} // namespace

TProgressoAtualizacao::TProgressoAtualizacao() = default;
TProgressoAtualizacao::~TProgressoAtualizacao() = default;

QProgressDialog *TProgressoAtualizacao::janela() {
    // Widgets need a QApplication; under a plain QCoreApplication this returns null, which callers
    // must check.
    if (!m_janela && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        auto rotulo = std::make_unique<QLabel>();
        rotulo->setObjectName(u"lblAtualizacao"_s);
        rotulo->setWordWrap(true);
        rotulo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        rotulo->setContentsMargins(0, 10, 0, 4);
        m_rotulo = rotulo.get();
        m_janela = std::make_unique<TJanelaAtualizacao>(rotulo.release());
        m_janela->setObjectName(u"frmAtualizacaoBanco"_s);
        m_janela->setWindowTitle(u"Atualização do banco de dados"_s);
        m_janela->setCancelButton(nullptr);
        // With these two on, reaching the maximum would reset and hide the dialog while work may
        // still follow.
        m_janela->setAutoClose(false);
        m_janela->setAutoReset(false);
        // A range of 0 to 0 shows a busy bar until avanca() brings a total.
        m_janela->setRange(0, 0);
        m_janela->show();
    }
    return m_janela.get();
}

void TProgressoAtualizacao::mostraTexto() {
    if (!janela())
        return;
    QStringList partes;
    if (!m_texto.isEmpty())
        partes << m_texto;
    // A wait text takes the place of the step, which comes back once aguarda() receives an empty
    // text.
    if (!m_espera.isEmpty())
        partes << m_espera;
    else if (!m_etapa.isEmpty())
        partes << m_etapa;
    m_janela->setLabelText(partes.join(u"\n\n"_s));
    m_janela->resize(m_janela->sizeHint());
    continua();
}

void TProgressoAtualizacao::informa(const QString &texto) {
    m_texto = texto;
    // The old step goes with the old text; a wait text stays.
    m_etapa.clear();
    mostraTexto();
}

void TProgressoAtualizacao::etapa(const QString &texto) {
    m_etapa = texto;
    mostraTexto();
}

void TProgressoAtualizacao::aguarda(const QString &texto) {
    m_espera = texto;
    mostraTexto();
}

void TProgressoAtualizacao::avanca(int feito, int total) {
    if (!janela())
        return;
    m_janela->setMaximum(total);
    m_janela->setValue(feito);
    continua();
}

void TProgressoAtualizacao::continua() {
    // Painting and timers only: a click or a key waits until the upgrade is over.
    if (m_janela)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

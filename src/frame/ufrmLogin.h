#pragma once
// The login window: the connection entries of Config.ini, the connection, then login, password
// and branch (typed, or handed over from the command line for an automatic login).

#include "Consulta.h"
#include "Geral.h"
#include "Instalador.h"
#include "ufrmSimples.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMap>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QProgressBar;

// A picture painted stretched over the whole widget.
class TImagemEsticada : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setImagem(const QImage &img);
    const QImage &imagem() const { return m_imagem; }
    QSize sizeHint() const override { return {260, 330}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_imagem;
};

// A rounded rectangle with its own fill and border colours.
class TFormaArredondada : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setCorPreenchimento(const QColor &c);
    void setCorBorda(const QColor &c);
    QColor corPreenchimento() const { return m_preenchimento; }
    QColor corBorda() const { return m_borda; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_preenchimento{Qt::gray}, m_borda{Qt::gray};
};

// A label that acts as a button: click and hover signals.
class TRotuloClicavel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicado();
    void entrou();
    void saiu();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

class TfrmLogin : public TfrmSimples {
    Q_OBJECT
public:
    // A pause that lets the status text show before connecting; tests pass one that returns at once.
    using TEspera = std::function<void(int ms)>;
    static void esperaReal(int ms);

    explicit TfrmLogin(TEspera espera = esperaReal, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    QString ParametroLogin, ParametroSenha, ParametroServidor, ParametroDatabase;
    int ParametroFilial = 0;
    bool FecharComOK = false;
    QString LoginTemp;
    QImage ImagemPadrao;
    QMap<QString, QImage> DicionarioImagens;
    QHash<int, QString> DicionarioFiliais;

    TImagemEsticada *imgPrincipal;
    QLabel *lblnmPrograma, *lbldsPrograma, *lblVersao, *lblConexao, *lblLogin, *lblSenha, *lblFilial;
    QLabel *lblMensagens;
    QComboBox *cmbConexao, *cmbFilial;
    QLineEdit *edtLogin, *edtSenha;
    QAction *edtSenhaBotao; // the password edit's right-hand button
    TFormaArredondada *shpEntrar;
    TRotuloClicavel *lblEntrar;
    QProgressBar *ProgressBar1;

    // The connection entries, in file order. They outlive the window: Geral->Conexao points at the
    // chosen one, so whoever keeps running after the window takes them.
    const std::vector<std::unique_ptr<TConexao>> &Conexoes() const { return m_conexoes; }
    std::vector<std::unique_ptr<TConexao>> EntregaConexoes();

    static QColor AjustaCor(const QColor &Cor, double Fator);
    static bool ImagensIguais(const QImage &a, const QImage &b);

    // ---- Handlers
    void FormActivate() override;
    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void cmbConexaoChange();
    void edtLoginEnter();
    void edtLoginExit();
    void edtSenhaRightButtonClick();
    void cmbFilialClick();
    void lblEntrarClick();
    void lblEntrarMouseEnter();
    void lblEntrarMouseLeave();

    void MontaFiliais(const QString &Login, int idFilial);

    // ---- The catalogue's check for a newer version, right after connecting
    // False with `obrigatoria` set: the program must end.
    bool ProcuraAtualizacoes(bool &obrigatoria);
    void ConsultaNovaVersao();
    bool BaixarInstalador(const QString &Url, const QString &Arquivo);
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 recebidos, qint64 total);
    TConsulta qry;
    TInstalador IdHTTP1;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void FormCreate();
    void CarregaImagens();
    void AtualizaImagemFilial();
    void ExibeControles(bool Visivel);
    void MostraEntradas(QString login);
    bool ConectarServidor(const QString &Texto);
    void SuavizaFonte(QLabel *l);
    void VerificaAtualizacao();
    void HabilitaEntradas(bool h);
    void selecionaConexao(int indice);
    void focaSeVisivel(QWidget *w);
    void fechaCancelando();

    TEspera m_espera;
    std::vector<std::unique_ptr<TConexao>> m_conexoes;
    bool m_ativada = false;
};

#include "ufrmCadLote.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "uDM.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
template <class W> W *nomeado(W *w, const char *nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

void rotula(QGridLayout *g, int linha, int coluna, const QString &texto, QWidget *campo, int colunas = 1) {
    auto *l = new QLabel(texto, campo->parentWidget());
    l->setObjectName(QStringLiteral("lbl") +
                     campo->objectName().mid(campo->objectName().startsWith(QLatin1String("edt")) ? 3 : 2));
    l->setBuddy(campo);
    g->addWidget(l, linha, coluna, 1, colunas);
    g->addWidget(campo, linha + 1, coluna, 1, colunas);
}
} // namespace

TfrmCadLote::TfrmCadLote(QWidget *parent)
    : TfrmCad_SPMestreDetalhe(parent), qryDiversos(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmCadLote"));
    setWindowTitle(QStringLiteral("Cadastro de Lotes"));
    qryDiversos.setNome(QStringLiteral("qryDiversos"));
    cmbLocalizaPor->addItem(QStringLiteral("Código Lote"));
    cmbLocalizaPor->addItem(QStringLiteral("Código Quadra"));
    SPI.setProcedureName(QStringLiteral("dbo.SPIlote"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUlote"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDlote"));
    pgcDados->setTabText(0, QStringLiteral("Dados"));

    auto *lay = new QVBoxLayout(tbsPrincipal);
    lay->setContentsMargins(8, 8, 8, 8);
    grpLote = nomeado(new QGroupBox(QStringLiteral("Lote"), tbsPrincipal), "grpLote");
    auto *layLote = new QVBoxLayout(grpLote);

    auto *linha1 = new QGridLayout;
    edtCdLote = nomeado(new QLineEdit(grpLote), "edtCdLote");
    edtCdLote->setMaxLength(50);
    cbQuadra = nomeado(new QComboBox(grpLote), "cbQuadra");
    cbQuadra->setMinimumWidth(140);
    edtMatricula = nomeado(new QLineEdit(grpLote), "edtMatricula");
    edtMatricula->setMaxLength(50);
    rotula(linha1, 0, 0, QStringLiteral("Quadra"), cbQuadra);
    rotula(linha1, 0, 1, QStringLiteral("Lote"), edtCdLote);
    rotula(linha1, 0, 2, QStringLiteral("Matrícula"), edtMatricula);
    linha1->setColumnStretch(3, 1);
    layLote->addLayout(linha1);

    grpEndereco = nomeado(new QGroupBox(QStringLiteral("Endereço Lote"), grpLote), "grpEndereco");
    auto *ge = new QGridLayout(grpEndereco);
    cbUF = nomeado(new QComboBox(grpEndereco), "cbUF");
    cbUF->setMinimumWidth(80);
    cbCidade = nomeado(new QComboBox(grpEndereco), "cbCidade");
    cbCidade->setMinimumWidth(180);
    cbBairro = nomeado(new QComboBox(grpEndereco), "cbBairro");
    cbBairro->setMinimumWidth(180);
    cbLogradouro = nomeado(new QComboBox(grpEndereco), "cbLogradouro");
    cbLogradouro->setMinimumWidth(240);
    edtNResidencia = nomeado(new QLineEdit(grpEndereco), "edtNResidencia");
    edtNResidencia->setMaxLength(50);
    edtNResidencia->setMaximumWidth(90);
    edtCdCEP = nomeado(new QLineEdit(grpEndereco), "edtCdCEP");
    edtCdCEP->setInputMask(QStringLiteral("99999-999;_"));
    edtCdCEP->setReadOnly(true);
    edtCdCEP->setMaximumWidth(100);
    rotula(ge, 0, 0, QStringLiteral("UF"), cbUF);
    rotula(ge, 0, 1, QStringLiteral("Cidade"), cbCidade);
    rotula(ge, 0, 2, QStringLiteral("Bairro"), cbBairro);
    rotula(ge, 2, 0, QStringLiteral("Logradouro"), cbLogradouro, 2);
    rotula(ge, 2, 2, QStringLiteral("Nº"), edtNResidencia);
    rotula(ge, 2, 3, QStringLiteral("CEP"), edtCdCEP);
    ge->setColumnStretch(4, 1);
    layLote->addWidget(grpEndereco);

    auto *baixo = new QHBoxLayout;
    grpArea = nomeado(new QGroupBox(QStringLiteral("Área Total do Imóvel"), grpLote), "grpArea");
    auto *ga = new QGridLayout(grpArea);
    edtMetrosLoteFrente = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteFrente");
    edtMetrosLoteFundo = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteFundo");
    edtMetrosLoteEsquerdo = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteEsquerdo");
    edtMetrosLoteDireito = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteDireito");
    edtMetrosLote = nomeado(new TFloatEdt(grpArea), "edtMetrosLote");
    edtMetrosLote->setReadOnly(true);
    for (TFloatEdt *e : {edtMetrosLoteFrente, edtMetrosLoteFundo, edtMetrosLoteEsquerdo, edtMetrosLoteDireito,
                         edtMetrosLote}) {
        e->setText(QStringLiteral("0,00"));
        e->setMaximumWidth(110);
    }
    rotula(ga, 0, 0, QStringLiteral("Frente"), edtMetrosLoteFrente);
    rotula(ga, 0, 1, QStringLiteral("Fundo"), edtMetrosLoteFundo);
    rotula(ga, 0, 2, QStringLiteral("Esquerdo"), edtMetrosLoteEsquerdo);
    rotula(ga, 0, 3, QStringLiteral("Direito"), edtMetrosLoteDireito);
    rotula(ga, 0, 4, QStringLiteral("Área Total Metros²"), edtMetrosLote);
    baixo->addWidget(grpArea);

    grpCartografica =
        nomeado(new QGroupBox(QStringLiteral("Dados Cartográfica"), grpLote), "grpCartografica");
    auto *gc = new QGridLayout(grpCartografica);
    edtImovel = nomeado(new QLineEdit(grpCartografica), "edtImovel");
    edtImovel->setMaxLength(50);
    edtCartografica = nomeado(new QLineEdit(grpCartografica), "edtCartografica");
    edtCartografica->setMaxLength(50);
    rotula(gc, 0, 0, QStringLiteral("Cód. Imovel"), edtImovel);
    rotula(gc, 0, 1, QStringLiteral("Localidade Cartográfica"), edtCartografica);
    baixo->addWidget(grpCartografica, 1);
    layLote->addLayout(baixo);
    lay->addWidget(grpLote);
    lay->addStretch(1);

    // Business logic hangs on the user's choices only: lists refilled or positioned by code stay quiet.
    connect(cbUF, &QComboBox::activated, this, [this] { Guard([this] { cbUFChange(); }); });
    connect(cbCidade, &QComboBox::activated, this, [this] { Guard([this] { cbCidadeChange(); }); });
    connect(cbBairro, &QComboBox::activated, this, [this] { Guard([this] { cbBairroChange(); }); });
    connect(cbLogradouro, &QComboBox::activated, this, [this] { Guard([this] { cbLogradouroChange(); }); });
    for (TFloatEdt *e :
         {edtMetrosLoteFrente, edtMetrosLoteFundo, edtMetrosLoteEsquerdo, edtMetrosLoteDireito})
        connect(e, &TFloatEdt::changed, this, [this] { edtMetrosLoteFrenteChange(); });
    resize(820, 520);
}

TfrmCadLote::~TfrmCadLote() = default;

void TfrmCadLote::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql =
        QStringLiteral("SELECT lote.*, quadra.cdQuadra FROM lote INNER JOIN quadra ON quadra.idQuadra = "
                       "lote.idQuadra WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND lote.idLote = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        const QString coluna = cmbLocalizaPor->currentIndex() == 1 ? QStringLiteral("quadra.cdQuadra")
                                                                   : QStringLiteral("lote.cdLote");
        sql += QStringLiteral(" AND ") + CondicaoBusca(coluna, QStringLiteral("texto"));
        QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY lote.idLote, lote.cdLote") + Limite(100));
}

void TfrmCadLote::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    Geral->AdicionaColuna(QStringLiteral("cdLote"), QStringLiteral("Cód. Lote"), 200, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("cdQuadra"), QStringLiteral("Cód. Quadra"), 200, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("cdMatricula"), QStringLiteral("Cód. Matrícula"), 200, dbg, 0);
}

QString TfrmCadLote::cep() const {
    return Geral->RetornaNumeros(edtCdCEP->text());
}

void TfrmCadLote::preencheProcedimento(TProcedimento &sp) {
    sp.set(QStringLiteral("@cdLote"), edtCdLote->text());
    sp.set(QStringLiteral("@mLote"), edtMetrosLote->Valor());
    sp.set(QStringLiteral("@mLoteFrente"), edtMetrosLoteFrente->Valor());
    sp.set(QStringLiteral("@mLoteFundo"), edtMetrosLoteFundo->Valor());
    sp.set(QStringLiteral("@mLoteEsquerdo"), edtMetrosLoteEsquerdo->Valor());
    sp.set(QStringLiteral("@mLoteDireito"), edtMetrosLoteDireito->Valor());
    sp.set(QStringLiteral("@idQuadra"), Geral->CbbChave(cbQuadra));
    sp.set(QStringLiteral("@idUF"), Geral->CbbChave(cbUF));
    sp.set(QStringLiteral("@idCidade"), Geral->CbbChave(cbCidade));
    sp.set(QStringLiteral("@idBairro"), Geral->CbbChave(cbBairro));
    sp.set(QStringLiteral("@idLogradouro"), Geral->CbbChave(cbLogradouro));
    sp.set(QStringLiteral("@cdMatricula"), TGeral::RetornaNulo(edtMatricula->text()));
    sp.set(QStringLiteral("@nnVarzelonte"), TGeral::RetornaNulo(edtNResidencia->text()));
    sp.set(QStringLiteral("@cdCEP"), TGeral::RetornaNulo(cep()));
    sp.set(QStringLiteral("@cdImovel"), TGeral::RetornaNulo(edtImovel->text()));
    sp.set(QStringLiteral("@cdLocalidadeCartografica"), TGeral::RetornaNulo(edtCartografica->text()));
}

void TfrmCadLote::SetInsert() {
    preencheProcedimento(SPI);
}

void TfrmCadLote::SetUpdate() {
    preencheProcedimento(SPU);
    SPU.set(QStringLiteral("@idLote"), ChaveID);
}

void TfrmCadLote::SetDelete() {
    SPD.set(QStringLiteral("@idLote"), ChaveID);
}

void TfrmCadLote::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idLote")).toInt();
}

void TfrmCadLote::posiciona(QComboBox *cb, int chave) {
    const QSignalBlocker bloqueio(cb);
    cb->setCurrentIndex(Geral->RetornaIndexComboBox(cb, chave));
}

void TfrmCadLote::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idLote")).AsInteger();
    edtCdLote->setText(QRY.FieldByName(QStringLiteral("cdLote")).AsString());
    edtMatricula->setText(QRY.FieldByName(QStringLiteral("cdMatricula")).AsString().trimmed());
    posiciona(cbQuadra, QRY.FieldByName(QStringLiteral("idQuadra")).AsInteger());
    // Each dependent list is filtered by the lot's own parents, so a stored lot shows its own address.
    posiciona(cbUF, QRY.FieldByName(QStringLiteral("idUF")).AsInteger());
    MontaCidades();
    posiciona(cbCidade, QRY.FieldByName(QStringLiteral("idCidade")).AsInteger());
    MontaBairros();
    posiciona(cbBairro, QRY.FieldByName(QStringLiteral("idBairro")).AsInteger());
    MontaLogradouros();
    posiciona(cbLogradouro, QRY.FieldByName(QStringLiteral("idLogradouro")).AsInteger());
    edtMetrosLoteFrente->setValor(QRY.FieldByName(QStringLiteral("mLoteFrente")).AsFloat());
    edtMetrosLoteFundo->setValor(QRY.FieldByName(QStringLiteral("mLoteFundo")).AsFloat());
    edtMetrosLoteEsquerdo->setValor(QRY.FieldByName(QStringLiteral("mLoteEsquerdo")).AsFloat());
    edtMetrosLoteDireito->setValor(QRY.FieldByName(QStringLiteral("mLoteDireito")).AsFloat());
    edtCdCEP->setText(QRY.FieldByName(QStringLiteral("cdCEP")).AsString().trimmed());
    // After the sides: the stored area is shown even though the sides computed one.
    edtMetrosLote->setValor(QRY.FieldByName(QStringLiteral("mLote")).AsFloat());
    edtNResidencia->setText(QRY.FieldByName(QStringLiteral("nnVarzelonte")).AsString());
    edtImovel->setText(QRY.FieldByName(QStringLiteral("cdImovel")).AsString());
    edtCartografica->setText(QRY.FieldByName(QStringLiteral("cdLocalidadeCartografica")).AsString());
}

void TfrmCadLote::FormShow() {
    TfrmCad_SPMestreDetalhe::FormShow();
    MontaQuadras();
    MontaEstados();
    MontaCidades();
    MontaBairros();
    MontaLogradouros();
}

int TfrmCadLote::chaveEscolhida(const QComboBox *cb) const {
    return cb->currentIndex() > 0 ? Geral->CbbChave(cb) : 0;
}

void TfrmCadLote::MontaQuadras() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(QStringLiteral("SELECT idQuadra, cdQuadra FROM quadra ORDER BY cdQuadra"));
    Geral->MontaCbb(QStringLiteral("- QUADRA -"), QStringLiteral("idQuadra"), QStringLiteral("cdQuadra"),
                    cbQuadra, qryDiversos, true);
}

void TfrmCadLote::MontaEstados() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(QStringLiteral("SELECT idEstado, sgEstado FROM estado"));
    Geral->MontaCbb(QStringLiteral("- UF"), QStringLiteral("idEstado"), QStringLiteral("sgEstado"), cbUF,
                    qryDiversos, true);
}

// Without a chosen parent a dependent list is empty: an address is chosen from the state down.
void TfrmCadLote::MontaCidades() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(QStringLiteral("SELECT idCidade, nmCidade FROM cidade WHERE idEstado = :pai"));
    qryDiversos.setParam(QStringLiteral("pai"), chaveEscolhida(cbUF));
    Geral->MontaCbb(QStringLiteral("- CIDADE -"), QStringLiteral("idCidade"), QStringLiteral("nmCidade"),
                    cbCidade, qryDiversos, true);
}

void TfrmCadLote::MontaBairros() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(QStringLiteral("SELECT idBairro, nmBairro FROM bairro WHERE idCidade = :pai"));
    qryDiversos.setParam(QStringLiteral("pai"), chaveEscolhida(cbCidade));
    Geral->MontaCbb(QStringLiteral("- BAIRRO"), QStringLiteral("idBairro"), QStringLiteral("nmBairro"),
                    cbBairro, qryDiversos, true);
}

void TfrmCadLote::MontaLogradouros() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(
        QStringLiteral("SELECT idLogradouro, dsLogradouro, cdCEP FROM logradouro WHERE idBairro = :pai"));
    qryDiversos.setParam(QStringLiteral("pai"), chaveEscolhida(cbBairro));
    Geral->MontaCbb(QStringLiteral("- LOGRADOURO -"), QStringLiteral("idLogradouro"),
                    QStringLiteral("dsLogradouro"), cbLogradouro, qryDiversos, true);
}

void TfrmCadLote::cbUFChange() {
    MontaCidades();
    MontaBairros();
    MontaLogradouros();
}

void TfrmCadLote::cbCidadeChange() {
    MontaBairros();
    MontaLogradouros();
}

void TfrmCadLote::cbBairroChange() {
    MontaLogradouros();
}

void TfrmCadLote::cbLogradouroChange() {
    if (cbLogradouro->currentIndex() <= 0) {
        edtCdCEP->clear();
        return;
    }
    edtCdCEP->setText(Geral
                          ->Volte(QStringLiteral("SELECT cdCEP FROM logradouro WHERE idLogradouro = :id"),
                                  QStringLiteral("cdCEP"),
                                  {{QStringLiteral("id"), Geral->CbbChave(cbLogradouro)}})
                          .toString()
                          .trimmed());
}

void TfrmCadLote::edtMetrosLoteFrenteChange() {
    edtMetrosLote->setValor(((edtMetrosLoteFrente->Valor() + edtMetrosLoteFundo->Valor()) / 2.0) *
                            ((edtMetrosLoteEsquerdo->Valor() + edtMetrosLoteDireito->Valor()) / 2.0));
}

void TfrmCadLote::tbtGravaClick() {
    if (GetOp() == TOperacao::i || GetOp() == TOperacao::u) {
        struct TCheca {
            bool falhou;
            QWidget *foco;
            const char *mensagem;
        };
        const TCheca checagens[] = {
            {edtCdLote->text().trimmed().isEmpty(), edtCdLote, "Informe o código do lote!"},
            {cbQuadra->currentIndex() <= 0, cbQuadra, "Selecione uma quadra!"},
            {cbUF->currentIndex() <= 0, cbUF, "Selecione uma UF!"},
            {cbCidade->currentIndex() <= 0, cbCidade, "Selecione uma cidade!"},
            {cbBairro->currentIndex() <= 0, cbBairro, "Selecione um bairro!"},
            {cbLogradouro->currentIndex() <= 0, cbLogradouro, "Selecione um logradouro!"},
            {edtMetrosLoteFrente->Valor() < 0, edtMetrosLoteFrente,
             "A Metragem Frente Não pode Ser Negativa!"},
            {edtMetrosLoteFundo->Valor() < 0, edtMetrosLoteFundo, "A Metragem Fundo Não pode Ser Negativa!"},
            {edtMetrosLoteEsquerdo->Valor() < 0, edtMetrosLoteEsquerdo,
             "A Metragem Esquerda Não pode Ser Negativa!"},
            {edtMetrosLoteDireito->Valor() < 0, edtMetrosLoteDireito,
             "A Metragem Direita Não pode Ser Negativa!"},
        };
        for (const TCheca &c : checagens)
            if (c.falhou) {
                Geral->MSG_OK(QString::fromUtf8(c.mensagem));
                c.foco->setFocus();
                return;
            }
    }
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
}

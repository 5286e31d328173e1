/*
 * Registers lots: identification, address, measures and cartographic data, on top of
 * TfrmCad_SPMestreDetalhe. The address is a chain of combos, state to city to district to street,
 * in which each dependent list is queried with the key chosen in the one above, so lists must be
 * filled and positioned from the top down. User choices refill the lists below them, while
 * SetFields runs the same loaders itself between positioning steps. The loaders share qryDiversos
 * and so close and reset it before use. A save is checked in tbtGravaClick, then both procedures
 * are filled by preencheProcedimento.
 */
#include "ufrmCadLote.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "uDM.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Returns the widget with its own type, so creating, naming and assigning it fit in one
// expression.
template <class W> W *nomeado(W *w, const char *nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Runs `acao` when the clerk comes to `combo` (the focus from anywhere but its own list, or a click
// that opens the list), before the combo shows anything.
class TAoChegar : public QObject {
public:
    // The combo becomes the parent and deletes the filter with itself, which is why the
    // constructor can create one without keeping the pointer.
    TAoChegar(QComboBox *combo, std::function<void()> acao) : QObject(combo), m_acao(std::move(acao)) {
        combo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *obj, QEvent *e) override {
        // Closing the combo's own list gives the focus back with PopupFocusReason. Leaving that
        // out keeps the action from running again right after a choice was made.
        const bool chegou = (e->type() == QEvent::FocusIn &&
                             static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason) ||
                            e->type() == QEvent::MouseButtonPress;
        // An event filter sees a mouse press even on a disabled widget, so the state is tested
        // here.
        if (chegou && static_cast<QWidget *>(obj)->isEnabled())
            Guard(m_acao);
        // The event is passed on, so the combo still takes the focus or opens its list, by then
        // with whatever the action loaded.
        return false;
    }

private:
    std::function<void()> m_acao;
};

// Puts a caption above its field, so one call takes two grid rows: a block at row 0 fills rows 0
// and 1, and the next starts at row 2. The field must already have its parent and its object name,
// since the label takes both from it.
void rotula(QGridLayout *g, int linha, int coluna, const QString &texto, QWidget *campo, int colunas = 1) {
    auto *l = new QLabel(texto, campo->parentWidget());
    // The label's name swaps the field's prefix for "lbl": edtCdLote loses three letters and gives
    // lblCdLote, cbQuadra loses two and gives lblQuadra.
    l->setObjectName(u"lbl"_s +
                     campo->objectName().mid(campo->objectName().startsWith(QLatin1String("edt")) ? 3 : 2));
    l->setBuddy(campo);
    g->addWidget(l, linha, coluna, 1, colunas);
    g->addWidget(campo, linha + 1, coluna, 1, colunas);
}
} // namespace

TfrmCadLote::TfrmCadLote(QWidget *parent)
    : TfrmCad_SPMestreDetalhe(parent), qryDiversos(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmCadLote"_s);
    setWindowTitle(u"Cadastro de Lotes"_s);
    qryDiversos.setNome(u"qryDiversos"_s);
    cmbLocalizaPor->addItem(u"Código Lote"_s);
    cmbLocalizaPor->addItem(u"Código Quadra"_s);
    SPI.setProcedureName(u"dbo.SPIlote"_s);
    SPU.setProcedureName(u"dbo.SPUlote"_s);
    SPD.setProcedureName(u"dbo.SPDlote"_s);
    pgcDados->setTabText(0, u"Dados"_s);

    auto *lay = new QVBoxLayout(tbsPrincipal);
    lay->setContentsMargins(8, 8, 8, 8);
    grpLote = nomeado(new QGroupBox(u"Lote"_s, tbsPrincipal), "grpLote");
    auto *layLote = new QVBoxLayout(grpLote);

    auto *linha1 = new QGridLayout;
    edtCdLote = nomeado(new QLineEdit(grpLote), "edtCdLote");
    edtCdLote->setMaxLength(50);
    cbQuadra = nomeado(new QComboBox(grpLote), "cbQuadra");
    cbQuadra->setMinimumWidth(140);
    edtMatricula = nomeado(new QLineEdit(grpLote), "edtMatricula");
    edtMatricula->setMaxLength(50);
    rotula(linha1, 0, 0, u"Quadra"_s, cbQuadra);
    rotula(linha1, 0, 1, u"Lote"_s, edtCdLote);
    rotula(linha1, 0, 2, u"Matrícula"_s, edtMatricula);
    linha1->setColumnStretch(3, 1);
    layLote->addLayout(linha1);

    grpEndereco = nomeado(new QGroupBox(u"Endereço Lote"_s, grpLote), "grpEndereco");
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
    edtCdCEP->setInputMask(u"99999-999;_"_s);
    // Copied from the chosen street: shown, never typed in.
    SoExibe(edtCdCEP);
    edtCdCEP->setMaximumWidth(100);
    rotula(ge, 0, 0, u"UF"_s, cbUF);
    rotula(ge, 0, 1, u"Cidade"_s, cbCidade);
    rotula(ge, 0, 2, u"Bairro"_s, cbBairro);
    rotula(ge, 2, 0, u"Logradouro"_s, cbLogradouro, 2);
    rotula(ge, 2, 2, u"Nº"_s, edtNResidencia);
    rotula(ge, 2, 3, u"CEP"_s, edtCdCEP);
    ge->setColumnStretch(4, 1);
    layLote->addWidget(grpEndereco);

    auto *baixo = new QHBoxLayout;
    grpArea = nomeado(new QGroupBox(u"Área Total do Imóvel"_s, grpLote), "grpArea");
    auto *ga = new QGridLayout(grpArea);
    edtMetrosLoteFrente = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteFrente");
    edtMetrosLoteFundo = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteFundo");
    edtMetrosLoteEsquerdo = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteEsquerdo");
    edtMetrosLoteDireito = nomeado(new TFloatEdt(grpArea), "edtMetrosLoteDireito");
    edtMetrosLote = nomeado(new TFloatEdt(grpArea), "edtMetrosLote");
    // Computed from the four sides.
    SoExibe(edtMetrosLote);
    // The initial zeros are set before the sides are connected to the area calculation further
    // down, so they do not trigger it.
    for (TFloatEdt *e : {edtMetrosLoteFrente, edtMetrosLoteFundo, edtMetrosLoteEsquerdo, edtMetrosLoteDireito,
                         edtMetrosLote}) {
        e->setText(u"0,00"_s);
        e->setMaximumWidth(110);
    }
    rotula(ga, 0, 0, u"Frente"_s, edtMetrosLoteFrente);
    rotula(ga, 0, 1, u"Fundo"_s, edtMetrosLoteFundo);
    rotula(ga, 0, 2, u"Esquerdo"_s, edtMetrosLoteEsquerdo);
    rotula(ga, 0, 3, u"Direito"_s, edtMetrosLoteDireito);
    rotula(ga, 0, 4, u"Área Total Metros²"_s, edtMetrosLote);
    baixo->addWidget(grpArea);

    grpCartografica = nomeado(new QGroupBox(u"Dados Cartográfica"_s, grpLote), "grpCartografica");
    auto *gc = new QGridLayout(grpCartografica);
    edtImovel = nomeado(new QLineEdit(grpCartografica), "edtImovel");
    edtImovel->setMaxLength(50);
    edtCartografica = nomeado(new QLineEdit(grpCartografica), "edtCartografica");
    edtCartografica->setMaxLength(50);
    rotula(gc, 0, 0, u"Cód. Imovel"_s, edtImovel);
    rotula(gc, 0, 1, u"Localidade Cartográfica"_s, edtCartografica);
    baixo->addWidget(grpCartografica, 1);
    layLote->addLayout(baixo);
    lay->addWidget(grpLote);
    lay->addStretch(1);

    // Tab follows the fields as they are laid out (the block before the lot code), past what is
    // only shown (the CEP, the area).
    const QList<QWidget *> ordem{cbQuadra,
                                 edtCdLote,
                                 edtMatricula,
                                 cbUF,
                                 cbCidade,
                                 cbBairro,
                                 cbLogradouro,
                                 edtNResidencia,
                                 edtMetrosLoteFrente,
                                 edtMetrosLoteFundo,
                                 edtMetrosLoteEsquerdo,
                                 edtMetrosLoteDireito,
                                 edtImovel,
                                 edtCartografica};
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs,
    // starting at index 1.
    for (qsizetype i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));

    // The list of blocks is read again whenever the clerk comes to the combo, so a block
    // registered while this window is open can be chosen without reopening it.
    new TAoChegar(cbQuadra, [this] { AtualizaQuadras(); });
    // Business logic hangs on the user's choices only: lists refilled or positioned by code stay quiet.
    connect(cbUF, &QComboBox::activated, this, [this] { Guard([this] { cbUFChange(); }); });
    // A choice at one level runs the handler that refills the levels below it; choosing a street
    // fetches its CEP instead.
    connect(cbCidade, &QComboBox::activated, this, [this] { Guard([this] { cbCidadeChange(); }); });
    connect(cbBairro, &QComboBox::activated, this, [this] { Guard([this] { cbBairroChange(); }); });
    connect(cbLogradouro, &QComboBox::activated, this, [this] { Guard([this] { cbLogradouroChange(); }); });
    // The four sides share one handler, which reads them all. The area field is not connected, so
    // writing the result does not start another calculation.
    for (TFloatEdt *e :
         {edtMetrosLoteFrente, edtMetrosLoteFundo, edtMetrosLoteEsquerdo, edtMetrosLoteDireito})
        connect(e, &TFloatEdt::changed, this, [this] { edtMetrosLoteFrenteChange(); });
    resize(820, 520);
}

TfrmCadLote::~TfrmCadLote() = default;

void TfrmCadLote::MontaQry(bool PreencherCampos) {
    // The search and key parameters are optional, so those of the previous run are cleared before
    // the text is rebuilt. lote.* brings the columns SetFields reads, and the join adds the
    // block's code for the list and the search.
    QRY.limpaParametros();
    QString sql = u"SELECT lote.*, quadra.cdQuadra FROM lote INNER JOIN quadra ON quadra.idQuadra = "
                  "lote.idQuadra WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND lote.idLote = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        // Index 1 searches by block; any other index, including no selection, searches by lot
        // code.
        const QString coluna = cmbLocalizaPor->currentIndex() == 1 ? u"quadra.cdQuadra"_s : u"lote.cdLote"_s;
        sql += u" AND "_s + CondicaoBusca(coluna, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY lote.idLote, lote.cdLote"_s + Limite(100));
}

void TfrmCadLote::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    Geral->AdicionaColuna(u"cdLote"_s, u"Cód. Lote"_s, 200, dbg, 0);
    Geral->AdicionaColuna(u"cdQuadra"_s, u"Cód. Quadra"_s, 200, dbg, 0);
    Geral->AdicionaColuna(u"cdMatricula"_s, u"Cód. Matrícula"_s, 200, dbg, 0);
}

QString TfrmCadLote::cep() const {
    return Geral->RetornaNumeros(edtCdCEP->text());
}

// Shared by insert and update, so both write the same columns; a new field is added here once. The
// update adds the lot's key on its own.
void TfrmCadLote::preencheProcedimento(TProcedimento &sp) {
    sp.set(u"@cdLote"_s, edtCdLote->text());
    // The area is sent as displayed and not calculated again, so a stored area that differs from
    // the sides survives an update in which the sides were not touched.
    sp.set(u"@mLote"_s, edtMetrosLote->Valor());
    sp.set(u"@mLoteFrente"_s, edtMetrosLoteFrente->Valor());
    sp.set(u"@mLoteFundo"_s, edtMetrosLoteFundo->Valor());
    sp.set(u"@mLoteEsquerdo"_s, edtMetrosLoteEsquerdo->Valor());
    sp.set(u"@mLoteDireito"_s, edtMetrosLoteDireito->Valor());
    // The combo keys are read without testing for the placeholder; for inserts and updates
    // tbtGravaClick has already refused any of these combos at index 0 or below.
    sp.set(u"@idQuadra"_s, Geral->CbbChave(cbQuadra));
    sp.set(u"@idUF"_s, Geral->CbbChave(cbUF));
    sp.set(u"@idCidade"_s, Geral->CbbChave(cbCidade));
    sp.set(u"@idBairro"_s, Geral->CbbChave(cbBairro));
    sp.set(u"@idLogradouro"_s, Geral->CbbChave(cbLogradouro));
    // The optional texts go through RetornaNulo, unlike the lot code, which is mandatory and sent
    // as typed.
    sp.set(u"@cdMatricula"_s, TGeral::RetornaNulo(edtMatricula->text()));
    sp.set(u"@nnVarzelonte"_s, TGeral::RetornaNulo(edtNResidencia->text()));
    sp.set(u"@cdCEP"_s, TGeral::RetornaNulo(cep()));
    sp.set(u"@cdImovel"_s, TGeral::RetornaNulo(edtImovel->text()));
    sp.set(u"@cdLocalidadeCartografica"_s, TGeral::RetornaNulo(edtCartografica->text()));
}

void TfrmCadLote::SetInsert() {
    preencheProcedimento(SPI);
}

void TfrmCadLote::SetUpdate() {
    preencheProcedimento(SPU);
    SPU.set(u"@idLote"_s, ChaveID);
}

void TfrmCadLote::SetDelete() {
    SPD.set(u"@idLote"_s, ChaveID);
}

void TfrmCadLote::SetKey() {
    ChaveID = SPI.get(u"@idLote"_s).toInt();
}

// Selects an entry by its key with the combo's signals blocked, so code listening to it does not
// take the move for a user's choice.
void TfrmCadLote::posiciona(QComboBox *cb, int chave) {
    const QSignalBlocker bloqueio(cb);
    cb->setCurrentIndex(Geral->RetornaIndexComboBox(cb, chave));
}

// Shows the current row; without one, the key and all fields keep their contents. The address
// alternates between positioning a parent and loading its children: the city cannot be found in
// its combo until MontaCidades has read the cities of the state just positioned, and likewise
// further down.
void TfrmCadLote::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idLote"_s).AsInteger();
    edtCdLote->setText(QRY.FieldByName(u"cdLote"_s).AsString());
    edtMatricula->setText(QRY.FieldByName(u"cdMatricula"_s).AsString().trimmed());
    posiciona(cbQuadra, QRY.FieldByName(u"idQuadra"_s).AsInteger());
    // Each dependent list is filtered by the lot's own parents, so a stored lot shows its own address.
    posiciona(cbUF, QRY.FieldByName(u"idUF"_s).AsInteger());
    MontaCidades();
    posiciona(cbCidade, QRY.FieldByName(u"idCidade"_s).AsInteger());
    MontaBairros();
    posiciona(cbBairro, QRY.FieldByName(u"idBairro"_s).AsInteger());
    MontaLogradouros();
    posiciona(cbLogradouro, QRY.FieldByName(u"idLogradouro"_s).AsInteger());
    edtMetrosLoteFrente->setValor(QRY.FieldByName(u"mLoteFrente"_s).AsFloat());
    edtMetrosLoteFundo->setValor(QRY.FieldByName(u"mLoteFundo"_s).AsFloat());
    edtMetrosLoteEsquerdo->setValor(QRY.FieldByName(u"mLoteEsquerdo"_s).AsFloat());
    edtMetrosLoteDireito->setValor(QRY.FieldByName(u"mLoteDireito"_s).AsFloat());
    // This is the CEP stored with the lot. Positioning the street by code does not run
    // cbLogradouroChange, so the street's CEP does not replace it.
    edtCdCEP->setText(QRY.FieldByName(u"cdCEP"_s).AsString().trimmed());
    // After the sides: the stored area is shown even though the sides computed one.
    edtMetrosLote->setValor(QRY.FieldByName(u"mLote"_s).AsFloat());
    edtNResidencia->setText(QRY.FieldByName(u"nnVarzelonte"_s).AsString());
    edtImovel->setText(QRY.FieldByName(u"cdImovel"_s).AsString());
    edtCartografica->setText(QRY.FieldByName(u"cdLocalidadeCartografica"_s).AsString());
}

// The base shows the form first, then the lists are filled with parents before children, because
// each dependent loader reads the selection of the combo above.
void TfrmCadLote::FormShow() {
    TfrmCad_SPMestreDetalhe::FormShow();
    MontaQuadras();
    MontaEstados();
    MontaCidades();
    MontaBairros();
    MontaLogradouros();
}

// Index 0 is the caption entry, such as "- QUADRA -", and -1 means no selection. Both give 0,
// which the callers treat as nothing chosen.
int TfrmCadLote::chaveEscolhida(const QComboBox *cb) const {
    return cb->currentIndex() > 0 ? Geral->CbbChave(cb) : 0;
}

void TfrmCadLote::MontaQuadras() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(u"SELECT idQuadra, cdQuadra FROM quadra ORDER BY cdQuadra"_s);
    Geral->MontaCbb(u"- QUADRA -"_s, u"idQuadra"_s, u"cdQuadra"_s, cbQuadra, qryDiversos, true);
}

// Refilling the combo loses its selection, so the chosen key is saved first and looked up again in
// the new list. The key is kept rather than the index, because a new block can shift positions: a
// block at index 3 moves to 4 when one that sorts before it is added.
void TfrmCadLote::AtualizaQuadras() {
    const int escolhida = chaveEscolhida(cbQuadra);
    MontaQuadras();
    posiciona(cbQuadra, escolhida);
}

void TfrmCadLote::MontaEstados() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(u"SELECT idEstado, sgEstado FROM estado"_s);
    Geral->MontaCbb(u"- UF"_s, u"idEstado"_s, u"sgEstado"_s, cbUF, qryDiversos, true);
}

// Without a chosen parent a dependent list is empty: an address is chosen from the state down.
void TfrmCadLote::MontaCidades() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(u"SELECT idCidade, nmCidade FROM cidade WHERE idEstado = :pai"_s);
    // With no state chosen the parameter is 0, and the query runs all the same, leaving the combo
    // with its caption entry.
    qryDiversos.setParam(u"pai"_s, chaveEscolhida(cbUF));
    Geral->MontaCbb(u"- CIDADE -"_s, u"idCidade"_s, u"nmCidade"_s, cbCidade, qryDiversos, true);
}

void TfrmCadLote::MontaBairros() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(u"SELECT idBairro, nmBairro FROM bairro WHERE idCidade = :pai"_s);
    // Depends on the city combo being current: call this after MontaCidades or after positioning
    // the city.
    qryDiversos.setParam(u"pai"_s, chaveEscolhida(cbCidade));
    Geral->MontaCbb(u"- BAIRRO"_s, u"idBairro"_s, u"nmBairro"_s, cbBairro, qryDiversos, true);
}

void TfrmCadLote::MontaLogradouros() {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(u"SELECT idLogradouro, dsLogradouro, cdCEP FROM logradouro WHERE idBairro = :pai"_s);
    // Filters by the chosen district, so it comes last in the chain.
    qryDiversos.setParam(u"pai"_s, chaveEscolhida(cbBairro));
    Geral->MontaCbb(u"- LOGRADOURO -"_s, u"idLogradouro"_s, u"dsLogradouro"_s, cbLogradouro, qryDiversos,
                    true);
}

// The order matters. Refilling the cities drops the old city, so the district query then runs with
// parent 0 and empties its list, and the streets follow. Started from the bottom, the lists would
// be read with the previous state's selections still in place.
void TfrmCadLote::cbUFChange() {
    MontaCidades();
    MontaBairros();
    MontaLogradouros();
}

// The state stays as chosen, so just the two lists below the city are read again.
void TfrmCadLote::cbCidadeChange() {
    MontaBairros();
    MontaLogradouros();
}

void TfrmCadLote::cbBairroChange() {
    MontaLogradouros();
}

void TfrmCadLote::cbLogradouroChange() {
    // Back on the caption entry there is no street, so the CEP copied from the earlier one is
    // removed.
    if (cbLogradouro->currentIndex() <= 0) {
        edtCdCEP->clear();
        return;
    }
    // The street combo is filled with key and name, so the CEP is fetched by key when a street is
    // chosen.
    edtCdCEP->setText(Geral
                          ->Volte(u"SELECT cdCEP FROM logradouro WHERE idLogradouro = :id"_s, u"cdCEP"_s,
                                  {{u"id"_s, Geral->CbbChave(cbLogradouro)}})
                          .toString()
                          .trimmed());
}

void TfrmCadLote::edtMetrosLoteFrenteChange() {
    // Area as the mean of front and back times the mean of left and right. Front 10, back 12, left
    // 20 and right 30 give 11 * 25 = 275. A side still at zero counts in its mean: with back 0 the
    // result is 5 * 25 = 125.
    edtMetrosLote->setValor(((edtMetrosLoteFrente->Valor() + edtMetrosLoteFundo->Valor()) / 2.0) *
                            ((edtMetrosLoteEsquerdo->Valor() + edtMetrosLoteDireito->Valor()) / 2.0));
}

void TfrmCadLote::tbtGravaClick() {
    // The checks belong to inserts and updates; other operations reach the base directly.
    if (GetOp() == TOperacao::i || GetOp() == TOperacao::u) {
        struct TCheca {
            bool falhou;
            QWidget *foco;
            const char *mensagem;
        };
        // The conditions are evaluated while the array is built, before any message appears. The
        // rows are in order of priority, since the first failure is the one reported. The address
        // goes from the state down, so the clerk is sent to the level that has to be chosen first.
        // A measure of zero passes; a negative one does not.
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
                // One message at a time: the focus moves to the faulty field after the message,
                // and returning here keeps the base from saving.
                Geral->MSG_OK(QString::fromUtf8(c.mensagem));
                c.foco->setFocus();
                return;
            }
    }
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
}

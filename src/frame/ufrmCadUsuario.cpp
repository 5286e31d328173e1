/*
 * Keeps the rows of table usuario through an insert, an update and a delete procedure, by filling
 * in the steps that the inherited window calls. MontaQry builds the list query, SetFields copies
 * its current row to the edits, and SetInsert, SetUpdate and SetDelete copy the edits and the key
 * to the procedure parameters. The password edit shows a filler made from the stored hash, so
 * SetFields and SenhaParaGravar must make it in the same way. ChaveID, dsSenhaAtual and Login
 * carry the record from one step to the next.
 */
#include "ufrmCadUsuario.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "DialetoSQL.h"
#include "Erros.h"
#include "Formatacao.h"
#include "Geral.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmCadUsuario::TfrmCadUsuario(QWidget *parent) : TfrmCad_SPMestreDetalhe(parent) {
    setObjectName(u"frmCadUsuario"_s);
    setWindowTitle(u"Cadastro de Usuários"_s);
    // MontaQry goes by the position of these items: index 1 searches cdLogin, and everything else
    // searches nmUsuario. A new item or another order needs a change there too.
    cmbLocalizaPor->addItem(u"Usuário"_s);
    cmbLocalizaPor->addItem(u"Login"_s);
    SPI.setProcedureName(u"dbo.SPItbgUsuario"_s);
    SPU.setProcedureName(u"dbo.SPUtbgUsuario"_s);
    SPD.setProcedureName(u"dbo.SPDtbgUsuario"_s);

    auto *lay = new QVBoxLayout(tbsPrincipal);
    lay->setContentsMargins(10, 10, 10, 10);
    lblDadosUsuario = new QLabel(u"Dados do Usuário"_s, tbsPrincipal);
    lblDadosUsuario->setObjectName(u"lblDadosUsuario"_s);
    QFont titulo = lblDadosUsuario->font();
    titulo.setBold(true);
    titulo.setPointSizeF(titulo.pointSizeF() + 2);
    lblDadosUsuario->setFont(titulo);
    lay->addWidget(lblDadosUsuario);

    auto *g = new QGridLayout;
    g->setHorizontalSpacing(10);
    // A label over its edit; the label is named after the field ("lblNome" for "bedtNome").
    auto campo = [this, g](QLabel *&lbl, const QString &rotulo, QLineEdit *&edit, const QString &nome,
                           const QString &prefixo, int linha, int coluna, int colunas) {
        edit = new QLineEdit(tbsPrincipal);
        edit->setObjectName(prefixo + nome);
        lbl = new QLabel(rotulo, tbsPrincipal);
        lbl->setObjectName(u"lbl"_s + nome);
        lbl->setBuddy(edit);
        // Each field takes two grid rows, the label above the edit: linha 1 gives rows 2 and 3.
        g->addWidget(lbl, linha * 2, coluna, 1, colunas);
        g->addWidget(edit, linha * 2 + 1, coluna, 1, colunas);
    };
    campo(lblNome, u"Nome"_s, bedtNome, u"Nome"_s, u"bedt"_s, 0, 0, 2);
    campo(lblLogin, u"Login"_s, edtLogin, u"Login"_s, u"edt"_s, 1, 0, 1);
    campo(lblSenha, u"Senha"_s, edtSenha, u"Senha"_s, u"edt"_s, 1, 1, 1);
    campo(lblDtInativo, u"Inativo Desde"_s, edtDtInativo, u"DtInativo"_s, u"edt"_s, 2, 0, 1);
    bedtNome->setMaxLength(150);
    Maiusculas(bedtNome);
    edtLogin->setMaxLength(50);
    Maiusculas(edtLogin);
    edtSenha->setMaxLength(150);
    edtSenha->setEchoMode(QLineEdit::Password);
    // With this mask the text of an untouched edit still holds the two slashes, so isEmpty()
    // cannot tell an empty date; DataInativoVazia does.
    edtDtInativo->setInputMask(u"99/99/9999;_"_s);
    edtDtInativo->setMaximumWidth(110);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);
    lay->addStretch(1);
    resize(640, 440);
    // While the base constructors run, a virtual call cannot reach this override, so it is called
    // here, once the widgets exist.
    TfrmCadUsuario::FormCreate();
}

TfrmCadUsuario::~TfrmCadUsuario() = default;

void TfrmCadUsuario::FormCreate() {
    TfrmCad_SPMestreDetalhe::FormCreate();
    QtdAbasFixas = 1;
}

void TfrmCadUsuario::tbtIncluiClick() {
    TfrmCad_SPMestreDetalhe::tbtIncluiClick();
    // The hash of the record shown before must not stay, or SenhaParaGravar would compare the
    // password of the new user with it.
    dsSenhaAtual.clear();
}

void TfrmCadUsuario::tbtAlteraClick() {
    TfrmCad_SPMestreDetalhe::tbtAlteraClick();
    Login = edtLogin->text();
}

// Returns true when the check passed, so a chain of calls joined by || stops at the first failure
// and the user sees one message at a time.
bool TfrmCadUsuario::Verifica(bool falhou, const QString &mensagem, QLineEdit *foco) {
    if (!falhou)
        return true;
    Geral->MSG_OK(mensagem, true);
    foco->setFocus();
    return false;
}

void TfrmCadUsuario::tbtGravaClick() {
    const bool inserindo = GetOp() == TOperacao::i;
    if (inserindo || GetOp() == TOperacao::u) {
        const QString login = edtLogin->text().trimmed();
        // Compared by the key the procedures store and the unique index holds.
        const QString chave = Formatacao::chaveLogin(login);
        // The count includes the record being edited, so on a change it matters only when the key
        // differs from that of Login: an unchanged login finds itself, qtd is 1, and the save goes
        // on.
        const int qtd = Geral
                            ->Volte(u"SELECT COUNT(*) AS qtd FROM usuario WHERE cdLoginChave = :chave"_s,
                                    u"qtd"_s, {{u"chave"_s, chave}})
                            .toInt();
        const QString repetido =
            u"Já existe um usuário com o login '%1'. Não é possível gravar."_s.arg(login);
        if (!Verifica(inserindo && qtd > 0, repetido, edtLogin) ||
            !Verifica(!inserindo && chave != Formatacao::chaveLogin(Login) && qtd > 0, repetido, edtLogin) ||
            !Verifica(bedtNome->text().trimmed().isEmpty(), u"Digite o nome do usuário!"_s, bedtNome) ||
            !Verifica(login.isEmpty(), u"Digite o login do usuário!"_s, edtLogin) ||
            !Verifica(edtSenha->text().trimmed().isEmpty(), u"Digite a senha do usuário!"_s, edtSenha) ||
            !Verifica(!Geral->VerificaData(edtDtInativo->text(), false),
                      u"Digite uma data de inativação válida!"_s, edtDtInativo))
            return;
    }
    // Back in state b, the edits are filled again from the list row, which also replaces the typed
    // password with the filler of its new hash.
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
    // A refused save keeps what was typed.
    if (GetOp() == TOperacao::b)
        SetFields();
}

// ---- The virtual protocol

void TfrmCadUsuario::MontaQry(bool PreencherCampos) {
    // QRY is used again with other conditions, so the parameters of the last SQL go first.
    QRY.limpaParametros();
    QString sql =
        u"SELECT U.idUsuario, U.nmUsuario, U.cdLogin, U.dtInativo, U.dsSenha, U.nrVersao FROM usuario U "
        "WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND U.idUsuario = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    // State l lasts only while btnLocalizaClick rebuilds the list. In it Limite(100) adds nothing,
    // so a search is not cut at 100 rows.
    if (GetOp() == TOperacao::l) {
        const QString coluna = cmbLocalizaPor->currentIndex() == 1 ? u"U.cdLogin"_s : u"U.nmUsuario"_s;
        sql += u" AND "_s + CondicaoBusca(coluna, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY U.idUsuario, U.nmUsuario, U.cdLogin"_s + Limite(100));
}

void TfrmCadUsuario::RetornaDados() {}

void TfrmCadUsuario::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    Geral->AdicionaColuna(u"idUsuario"_s, u"ID Usuario"_s, 80, dbg);
    Geral->AdicionaColuna(u"nmUsuario"_s, u"Usuário"_s, 150, dbg);
    Geral->AdicionaColuna(u"cdLogin"_s, u"Login"_s, 50, dbg);
    Geral->AdicionaColuna(u"dtInativo"_s, u"Inativo"_s, 80, dbg, 2);
}

QString TfrmCadUsuario::SenhaParaGravar() const {
    // The filler is the hash of the stored hash. With H stored, the edit shows GerarHashMD5(H); if
    // it still holds that text, H itself is returned, otherwise the typed text is hashed.
    if (edtSenha->text() == GerarHashMD5(dsSenhaAtual))
        return dsSenhaAtual;
    return GerarHashMD5(edtSenha->text());
}

bool TfrmCadUsuario::DataInativoVazia() const {
    // The two calls differ only in the flag: a text refused with true but accepted with false is
    // an empty date, while a malformed one fails both.
    return !Geral->VerificaData(edtDtInativo->text(), true) &&
           Geral->VerificaData(edtDtInativo->text(), false);
}

void TfrmCadUsuario::SetInsert() {
    SPI.set(u"@nmUsuario"_s, bedtNome->text().trimmed());
    SPI.set(u"@cdLogin"_s, edtLogin->text().trimmed());
    SPI.set(u"@dsSenha"_s, SenhaParaGravar());
}

void TfrmCadUsuario::SetUpdate() {
    SPU.set(u"@idUsuario"_s, ChaveID);
    SPU.set(u"@nmUsuario"_s, bedtNome->text().trimmed());
    SPU.set(u"@cdLogin"_s, edtLogin->text().trimmed());
    QString senha = SenhaParaGravar();
    if (senha == dsSenhaAtual) {
        // The password left untouched is the one stored now, read under the save's lock: a change
        // made meanwhile at another workstation is not undone by this save.
        TConexaoBD &con = *SPU.Connection();
        // The query uses the connection of SPU, so during a save it belongs to the same
        // transaction. If the row is gone, the hash already held is sent.
        TConsulta q(&con, u"SELECT dsSenha FROM usuario WHERE idUsuario = :id"_s +
                              DialetoSQL::paraAlterar(con.postgresql()));
        q.setParam(u"id"_s, ChaveID);
        q.Open();
        if (!q.IsEmpty())
            senha = q.FieldByName(u"dsSenha"_s).AsString();
    }
    SPU.set(u"@dsSenha"_s, senha);
    // An explicit null is sent, so emptying the edit removes a stored date.
    if (DataInativoVazia()) {
        SPU.set(u"@dtInativo"_s, VarNull());
        return;
    }
    const QDate inativo = Geral->TextoParaData(edtDtInativo->text());
    if (!inativo.isValid())
        throw EConvertError(u"'%1' não é uma data válida"_s.arg(edtDtInativo->text()));
    SPU.set(u"@dtInativo"_s, inativo);
}

void TfrmCadUsuario::CompletaInclusao() {
    // The insert procedure takes no inactive date: a typed one is set on the new row at once.
    if (DataInativoVazia())
        return;
    // SPU may still hold the values of an earlier change. SetKey has already put the new key in
    // ChaveID, which SetUpdate sends.
    SPU.limpaValores();
    SetUpdate();
    // The row this transaction has just inserted, in its first version.
    SPU.set(u"@nrVersao"_s, 0);
    SPU.ExecProc();
    // The exception leaves through GravaNaTransacao, which rolls back its own transaction, so the
    // new user is not kept without the date.
    if (Recusou(SPU))
        throw Exception(u"A data de inativação não pôde ser gravada."_s);
}

void TfrmCadUsuario::SetDelete() {
    SPD.set(u"@idUsuario"_s, ChaveID);
}

void TfrmCadUsuario::SetKey() {
    // The insert procedure hands the new key back in this parameter, so it can be read only after
    // ExecProc.
    ChaveID = SPI.get(u"@idUsuario"_s).toInt();
}

void TfrmCadUsuario::SetFields() {
    // With no row listed, the edits and the key keep what they had.
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idUsuario"_s).AsInteger();
    bedtNome->setText(QRY.FieldByName(u"nmUsuario"_s).AsString().trimmed());
    edtLogin->setText(QRY.FieldByName(u"cdLogin"_s).AsString().trimmed());
    // The stored login, also after the record was read again while editing.
    Login = edtLogin->text();
    dsSenhaAtual = QRY.FieldByName(u"dsSenha"_s).AsString();
    // The edit gets the filler and not the stored hash, so that SenhaParaGravar can tell an
    // untouched edit from a typed password.
    edtSenha->setText(GerarHashMD5(dsSenhaAtual));
    const TCampo inativo = QRY.FieldByName(u"dtInativo"_s);
    edtDtInativo->setText(inativo.IsNull() ? QString() : inativo.AsDate().toString(u"dd/MM/yyyy"_s));
}

void TfrmCadUsuario::Foco() {
    bedtNome->setFocus();
    bedtNome->selectAll();
}

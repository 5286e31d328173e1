// What a registration window read is what its save compares. A record opened for editing at this
// workstation and saved meanwhile by another one (this program started again, TOutraEstacao) is
// refused with the reason and the time of the other change, keeps what was typed, and can be read
// again. A lot or a contract naming a place another workstation deleted is refused with the place
// named, and a place cannot be deleted while a new lot that names it is being saved. Both servers.

#include "Conexao.h"
#include "Criptografia.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "ModalTeste.h"
#include "OutraEstacao.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "ufrmCadBairro.h"
#include "ufrmCadCidade.h"
#include "ufrmCadContrato.h"
#include "ufrmCadEstado.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadLote.h"
#include "ufrmCadQuadra.h"
#include "ufrmCadTipoCobranca.h"
#include "ufrmCadTipoContrato.h"
#include "ufrmCadUsuario.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, dsSenha) VALUES (1, 'ana', 1, '%1'), (2, 'bruno', 1, '%1');
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (2, 1);
)";

// Places of São Paulo in use (lot 1 sold to contract 10, lot 7 for sale); Minas Gerais with one city,
// district and street that nothing names yet.
const char *const Programa = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP'), (2, 'MG');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'VARZEA PAULISTA', 1), (2, 'BELO HORIZONTE', 2);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'CENTRO', 1), (3, 'SAVASSI', 2);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP)
VALUES (1, 'RUA DAS ACACIAS', 1, '13224010'), (2, 'RUA PERNAMBUCO', 3, '30130150');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra, mLote, idUF, idCidade, idBairro, idLogradouro, mLoteFrente, mLoteFundo,
                  mLoteEsquerdo, mLoteDireito, flVendido)
VALUES (1, '1', 1, 250, 1, 1, 1, 1, 10, 10, 25, 25, 1), (7, '7', 1, 250, 1, 1, 1, 1, 10, 10, 25, 25, 0);
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato) VALUES (1, 'RESIDENCIAL');
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, flUtilizarIGPM)
VALUES (1, 'PADRAO', 2, 1, 0);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, cdRG, dtCadastro, idLote, vlEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idUF, idCidade, idBairro, idLogradouro, nnResidencia, cdCelular,
                      dsEmail, idTipoContrato, idTipoCobranca, flCancelado)
VALUES (10, 'FULANO DE TAL', '52998224725', '1', '2025-06-01', 1, 0, 3, 100, '2026-04-10', 1, 1, 1, 1, '1',
        '11911112222', 'fulano@exemplo.com.br', 1, 1, 0);
INSERT INTO usuario (idUsuario, nmUsuario, cdLogin, cdLoginChave, dsSenha) VALUES (1, 'ANA', 'ANA', 'ana', '%1');
)";

const QDateTime Agora(QDate(2026, 3, 10), QTime(9, 0));
const QString SenhaInicial = u"senha1"_s;

// The registration `janela`, shown.
std::unique_ptr<TfrmCadSPBase> abre(const QString &janela) {
    std::unique_ptr<TfrmCadSPBase> f;
    if (janela == u"estado"_s)
        f = std::make_unique<TfrmCadEstado>();
    else if (janela == u"cidade"_s)
        f = std::make_unique<TfrmCadCidade>();
    else if (janela == u"bairro"_s)
        f = std::make_unique<TfrmCadBairro>();
    else if (janela == u"logradouro"_s)
        f = std::make_unique<TfrmCadLogradouro>();
    else if (janela == u"tipoContrato"_s)
        f = std::make_unique<TfrmCadTipoContrato>();
    else if (janela == u"tipoCobranca"_s)
        f = std::make_unique<TfrmCadTipoCobranca>();
    else if (janela == u"quadra"_s)
        f = std::make_unique<TfrmCadQuadra>();
    else if (janela == u"lote"_s)
        f = std::make_unique<TfrmCadLote>();
    else if (janela == u"contrato"_s)
        f = std::make_unique<TfrmCadContrato>();
    else if (janela == u"usuario"_s)
        f = std::make_unique<TfrmCadUsuario>();
    if (!f)
        qFatal("janela desconhecida");
    f->resize(1100, 650);
    f->show();
    ativa(f.get());
    return f;
}

QLineEdit *campo(TfrmCadSPBase &f, const QString &nome) {
    auto *e = f.findChild<QLineEdit *>(nome);
    if (!e)
        qFatal("campo desconhecido");
    return e;
}

// Finds the record (search item `indice`, text `busca`) and starts changing it.
void abreParaAlterar(TfrmCadSPBase &f, int indice, const QString &busca) {
    f.cmbLocalizaPor->setCurrentIndex(indice);
    f.EdtTextoLocaliza->setText(busca);
    f.btnLocalizaClick();
    f.dbgDblClick();
    f.tbtAlteraClick();
    // The contract's stored entry count is empty, which its window does not accept as typed.
    if (auto *c = qobject_cast<TfrmCadContrato *>(&f))
        c->edtQtdeParcelasEntrada->setValor(0);
}

// Runs the delete procedures of the places given as "tabela:chave", in order; their answers.
QString excluiLugares(const QStringList &lugares) {
    QStringList r;
    for (const QString &l : lugares) {
        const QString tabela = l.section(u':', 0, 0);
        const QString procedimento = tabela == u"logradouro"_s ? u"SPDtbgLogradouro"_s
                                     : tabela == u"bairro"_s   ? u"SPDtbgBairro"_s
                                     : tabela == u"cidade"_s   ? u"SPDtbgCidade"_s
                                                               : u"SPDtbgEstado"_s;
        const QString chave = tabela == u"estado"_s   ? u"@idEstado"_s
                              : tabela == u"cidade"_s ? u"@idCidade"_s
                              : tabela == u"bairro"_s ? u"@idBairro"_s
                                                      : u"@idLogradouro"_s;
        TProcedimento sp(&DM->ADOConnectionVarzelonte, procedimento);
        sp.set(chave, l.section(u':', 1, 1).toInt());
        sp.ExecProc();
        r << (sp.get(u"@Retorno"_s).toInt() == 1 ? u"excluído"_s : sp.Aviso());
    }
    return r.join(u'\n');
}

const TTarefasEstacao &tarefas() {
    static const TTarefasEstacao t{
        // janela, search item, search text, field, value: the record changed and saved.
        {u"altera"_s,
         [](TEstacao &e) {
             const QStringList &a = e.argumentos;
             auto f = abre(a.at(0));
             abreParaAlterar(*f, a.at(1).toInt(), a.at(2));
             campo(*f, a.at(3))->setText(a.at(4));
             f->tbtGravaClick();
             return e.mensagens.ultimo();
         }},
        // janela, search item, search text: the record opened for a change and saved as it was.
        {u"gravaSemDigitar"_s,
         [](TEstacao &e) {
             const QStringList &a = e.argumentos;
             auto f = abre(a.at(0));
             abreParaAlterar(*f, a.at(1).toInt(), a.at(2));
             f->tbtGravaClick();
             return f->GetOp() == TOperacao::b ? e.mensagens.ultimo() : u"ainda editando"_s;
         }},
        {u"excluiLugares"_s, [](TEstacao &e) { return excluiLugares(e.argumentos); }},
    };
    return t;
}

} // namespace

class TstVersoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TOutraEstacao> outra;
    bool esperou = false;

    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    // Rows of lots and contracts that name a place that does not exist.
    int orfaos() {
        int n = 0;
        for (const QString &t : {u"lote"_s, u"contrato"_s})
            n += volte(u"SELECT COUNT(*) FROM %1 X WHERE "
                       "(X.idUF IS NOT NULL AND NOT EXISTS (SELECT 1 FROM estado E WHERE E.idEstado = "
                       "X.idUF)) OR "
                       "(X.idCidade IS NOT NULL AND NOT EXISTS (SELECT 1 FROM cidade C WHERE C.idCidade = "
                       "X.idCidade)) OR "
                       "(X.idBairro IS NOT NULL AND NOT EXISTS (SELECT 1 FROM bairro B WHERE B.idBairro = "
                       "X.idBairro)) OR "
                       "(X.idLogradouro IS NOT NULL AND NOT EXISTS "
                       "(SELECT 1 FROM logradouro L WHERE L.idLogradouro = X.idLogradouro))"_s.arg(t))
                     .toInt();
        return n;
    }

    // As in tst_concorrencia: at the end of the first call of `procedimento` (this workstation's
    // transaction still open) the other workstation starts `tarefa`.
    void outraNoFimDe(const QString &procedimento, const QString &tarefa, const QStringList &argumentos) {
        TDefProcedimento def = *DM->Servidor().procedimento(TProcedimento::normalizaNome(procedimento));
        const TCorpoProc original = def.corpo;
        auto feito = std::make_shared<bool>(false);
        def.corpo = [this, original, tarefa, argumentos, feito](TContextoProc &c) {
            original(c);
            if (*feito)
                return;
            *feito = true;
            outra = std::make_unique<TOutraEstacao>(tarefa, argumentos);
            esperou = outra->esperaBloqueio();
        };
        DM->Servidor().registra(def);
    }

    // Chooses state, city, district and street in the combos of a lot or a contract.
    static void escolheLugar(QComboBox *uf, QComboBox *cidade, QComboBox *bairro, QComboBox *logradouro,
                             int idUF, int idCidade, int idBairro, int idLogradouro) {
        escolhe(uf, idUF);
        escolhe(cidade, idCidade);
        escolhe(bairro, idBairro);
        escolhe(logradouro, idLogradouro);
    }

    // One record of each registration window: the field this workstation types into and the one the
    // other workstation changes, with the columns that store them.
    static void registrosDasJanelas() {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QString>("meuCampo");
        QTest::addColumn<QString>("meuValor");
        QTest::addColumn<QString>("minhaColuna");
        QTest::addColumn<QString>("campoDaOutra");
        QTest::addColumn<QString>("valorDaOutra");
        QTest::addColumn<QString>("colunaDaOutra");
        auto linha = [](const char *nome, const char *janela, int indice, const char *busca,
                        const char *meuCampo, const char *meuValor, const char *minhaColuna,
                        const char *campoDaOutra, const char *valorDaOutra, const char *colunaDaOutra) {
            QTest::newRow(nome) << QString::fromUtf8(janela) << indice << QString::fromUtf8(busca)
                                << QString::fromUtf8(meuCampo) << QString::fromUtf8(meuValor)
                                << QString::fromUtf8(minhaColuna) << QString::fromUtf8(campoDaOutra)
                                << QString::fromUtf8(valorDaOutra) << QString::fromUtf8(colunaDaOutra);
        };
        linha("contrato: e-mail × celular", "contrato", 0, "10", "edtEmail", "novo@exemplo.com.br",
              "dsEmail FROM contrato WHERE idContrato = 10", "edtNumeroCelular", "11933334444",
              "cdCelular FROM contrato WHERE idContrato = 10");
        linha("lote: matrícula × imóvel", "lote", 0, "7", "edtMatricula", "M-77",
              "cdMatricula FROM lote WHERE idLote = 7", "edtImovel", "IM-7",
              "cdImovel FROM lote WHERE idLote = 7");
        linha("estado", "estado", 0, "SP", "EdtSgEstado", "RJ", "sgEstado FROM estado WHERE idEstado = 1",
              "EdtSgEstado", "PR", "sgEstado FROM estado WHERE idEstado = 1");
        linha("cidade", "cidade", 0, "VARZEA", "EdtNmCidade", "JUNDIAI",
              "nmCidade FROM cidade WHERE idCidade = 1", "EdtNmCidade", "CAMPINAS",
              "nmCidade FROM cidade WHERE idCidade = 1");
        linha("bairro", "bairro", 0, "CENTRO", "EdtNmBairro", "CENTRO VELHO",
              "nmBairro FROM bairro WHERE idBairro = 1", "EdtNmBairro", "CENTRO NOVO",
              "nmBairro FROM bairro WHERE idBairro = 1");
        linha("logradouro", "logradouro", 0, "ACACIAS", "edtNmLogradouro", "RUA DAS ACACIAS AMARELAS",
              "dsLogradouro FROM logradouro WHERE idLogradouro = 1", "edtNmLogradouro",
              "RUA DAS ACACIAS BRANCAS", "dsLogradouro FROM logradouro WHERE idLogradouro = 1");
        linha("quadra", "quadra", 0, "A", "edtCdQuadra", "A1", "cdQuadra FROM quadra WHERE idQuadra = 1",
              "edtCdQuadra", "A2", "cdQuadra FROM quadra WHERE idQuadra = 1");
        linha("tipo de contrato", "tipoContrato", 0, "RESIDENCIAL", "edtTipoContrato", "COMERCIAL",
              "nmTipoContrato FROM TipoContrato WHERE idTipoContrato = 1", "edtTipoContrato", "MISTO",
              "nmTipoContrato FROM TipoContrato WHERE idTipoContrato = 1");
        linha("tipo de cobrança", "tipoCobranca", 0, "PADRAO", "edtTipoCobranca", "PADRAO NOVO",
              "nmTipoCobranca FROM TipoCobranca WHERE idTipoCobranca = 1", "edtTipoCobranca", "ESPECIAL",
              "nmTipoCobranca FROM TipoCobranca WHERE idTipoCobranca = 1");
        linha("usuário: nome × login", "usuario", 1, "ANA", "bedtNome", "ANA PAULA",
              "nmUsuario FROM usuario WHERE idUsuario = 1", "edtLogin", "ANA2",
              "cdLogin FROM usuario WHERE idUsuario = 1");
    }
    // The row's version, from the statement's "coluna FROM tabela WHERE …".
    QVariant versaoDe(const QString &coluna, const char *campo = "nrVersao") {
        return volte(u"SELECT %1 "_s.arg(QLatin1String(campo)) + coluna.mid(coluna.indexOf(u" FROM "_s) + 1));
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        const QString hash = GerarHashMD5(SenhaInicial);
        amb->script(u"dbCorporativo"_s, QString::fromUtf8(Corporativo).arg(hash));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa).arg(hash));
        DM->Servidor().fixaRelogio(Agora);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 2;
        g.nmLogin = u"bruno"_s;
        g.idFilialUsuario = 1;
        g.Logado = true;
        g.dtServidor = Agora;
        g.Permissoes = QStringList{u"28000005"_s, u"28000006"_s, u"28000007"_s,
                                   u"28000008"_s, u"28000009"_s, u"28000010"_s};
        esperou = false;
    }
    void cleanup() {
        if (amb && !QTest::currentTestFailed() && DM)
            VZ_VERIFICA_RAZAO(con());
        outra.reset();
        amb.reset();
    }

    // ---- The row's version

    // This workstation opens the record and types; the other opens the same record, changes a field
    // and saves; this one saves. Refused, nothing written, what was typed stays ("Não"); asked again,
    // "Sim" reads the record again (the other's change on the form, still editing), and the save
    // typed again keeps both changes.
    void alteracaoDeOutraEstacaoNaoVolta_data() { registrosDasJanelas(); }
    void alteracaoDeOutraEstacaoNaoVolta() {
        QFETCH(QString, janela);
        QFETCH(int, indice);
        QFETCH(QString, busca);
        QFETCH(QString, meuCampo);
        QFETCH(QString, meuValor);
        QFETCH(QString, minhaColuna);
        QFETCH(QString, campoDaOutra);
        QFETCH(QString, valorDaOutra);
        QFETCH(QString, colunaDaOutra);
        const bool mesmoCampo = meuCampo == campoDaOutra;
        const QString minha = u"SELECT "_s + minhaColuna, daOutra = u"SELECT "_s + colunaDaOutra;
        const QVariant original = volte(minha);

        auto f = abre(janela);
        abreParaAlterar(*f, indice, busca);
        QLineEdit *meu = campo(*f, meuCampo);
        const QString mostradoAntes = meu->text();
        meu->setText(meuValor);

        outra = std::make_unique<TOutraEstacao>(
            u"altera"_s, QStringList{janela, QString::number(indice), busca, campoDaOutra, valorDaOutra});
        const TResultadoEstacao r = outra->termina();
        QCOMPARE(r.resultado, QString());
        QCOMPARE(volte(daOutra).toString(), valorDaOutra);

        // "Não": refused, nothing written, still editing what was typed.
        msgs().responde(Resultado::Nao);
        f->tbtGravaClick();
        const QString esperado =
            u"Tentativa de Alterar falhou!\r\rOutro usuário alterou este registro em "
            "10/03/2026 às 09:00, depois que ele foi aberto nesta tela. Nada foi gravado."_s;
        QVERIFY2(msgs().ultimo().startsWith(esperado), qPrintable(msgs().ultimo()));
        QCOMPARE(msgs().registros.last().botoes, TBotoesMsg::SimNao);
        QCOMPARE(f->GetOp(), TOperacao::u);
        QCOMPARE(meu->text(), meuValor);
        QCOMPARE(volte(daOutra).toString(), valorDaOutra);
        if (!mesmoCampo)
            QCOMPARE(volte(minha), original);

        // "Sim": the record as stored now, still editing.
        const qsizetype antes = msgs().registros.size();
        msgs().responde(Resultado::Sim);
        f->tbtGravaClick();
        QCOMPARE(msgs().registros.size(), antes + 1);
        QCOMPARE(f->GetOp(), TOperacao::u);
        QCOMPARE(meu->text(), mesmoCampo ? valorDaOutra : mostradoAntes);

        // Typed again over what the other saved: both stand.
        meu->setText(meuValor);
        if (auto *c = qobject_cast<TfrmCadContrato *>(f.get()))
            c->edtQtdeParcelasEntrada->setValor(0);
        f->tbtGravaClick();
        QCOMPARE(msgs().registros.size(), antes + 1);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(volte(minha).toString(), meuValor);
        if (!mesmoCampo)
            QCOMPARE(volte(daOutra).toString(), valorDaOutra);
    }

    // The other workstation opens the record for a change and saves without typing: nothing is
    // written (the version and its time stay), and this workstation's real change, begun before,
    // is saved without a refusal.
    void gravarSemDigitarNaoEscreve_data() { registrosDasJanelas(); }
    void gravarSemDigitarNaoEscreve() {
        QFETCH(QString, janela);
        QFETCH(int, indice);
        QFETCH(QString, busca);
        QFETCH(QString, meuCampo);
        QFETCH(QString, meuValor);
        QFETCH(QString, minhaColuna);
        auto f = abre(janela);
        abreParaAlterar(*f, indice, busca);
        campo(*f, meuCampo)->setText(meuValor);

        outra = std::make_unique<TOutraEstacao>(u"gravaSemDigitar"_s,
                                                QStringList{janela, QString::number(indice), busca});
        const TResultadoEstacao r = outra->termina();
        QCOMPARE(r.codigo, 0);
        QCOMPARE(r.resultado, QString());
        QCOMPARE(versaoDe(minhaColuna).toInt(), 0);
        QVERIFY(versaoDe(minhaColuna, "dtVersao").isNull());

        f->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), QString());
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(volte(u"SELECT "_s + minhaColuna).toString(), meuValor);
        QCOMPARE(versaoDe(minhaColuna).toInt(), 1);
    }

    // Two windows of one record at one workstation (a registration and another one, as a picker opens
    // it): a change saved in the second, then "Alterar" in the first, which still shows the record
    // as it listed it. The edit starts from the record as stored, every field (the lot's texts and
    // combos alike), and its save is no refusal.
    void alterarLeORegistroGravado_data() {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("busca");
        QTest::newRow("bairro") << u"bairro"_s << u"CENTRO"_s;
        QTest::newRow("lote") << u"lote"_s << u"7"_s;
    }
    void alterarLeORegistroGravado() {
        QFETCH(QString, janela);
        QFETCH(QString, busca);
        const bool lote = janela == u"lote"_s;
        const QString campoNome = lote ? u"edtMatricula"_s : u"EdtNmBairro"_s;
        const QString colunaNome =
            lote ? u"cdMatricula FROM lote WHERE idLote = 7"_s : u"nmBairro FROM bairro WHERE idBairro = 1"_s;
        auto primeira = abre(janela);
        primeira->cmbLocalizaPor->setCurrentIndex(0);
        primeira->EdtTextoLocaliza->setText(busca);
        primeira->btnLocalizaClick();
        primeira->dbgDblClick();

        auto segunda = abre(janela);
        abreParaAlterar(*segunda, 0, busca);
        campo(*segunda, campoNome)->setText(u"NOVO"_s);
        if (auto *l = qobject_cast<TfrmCadLote *>(segunda.get()))
            escolheLugar(l->cbUF, l->cbCidade, l->cbBairro, l->cbLogradouro, 2, 2, 3, 2);
        segunda->tbtGravaClick();
        QCOMPARE(segunda->GetOp(), TOperacao::b);
        QCOMPARE(volte(u"SELECT "_s + colunaNome).toString(), u"NOVO"_s);

        ativa(primeira.get());
        primeira->tbtAlteraClick();
        QCOMPARE(primeira->GetOp(), TOperacao::u);
        QCOMPARE(campo(*primeira, campoNome)->text(), u"NOVO"_s);
        if (auto *l = qobject_cast<TfrmCadLote *>(primeira.get())) {
            QCOMPARE(l->cbLogradouro->currentText(), u"RUA PERNAMBUCO"_s);
            QCOMPARE(l->cbUF->currentText(), u"MG"_s);
            l->edtImovel->setText(u"IM-9"_s);
        } else {
            campo(*primeira, campoNome)->setText(u"NOVO CENTRO"_s);
        }
        const qsizetype antes = msgs().registros.size();
        primeira->tbtGravaClick();
        QCOMPARE(msgs().registros.size(), antes);
        QCOMPARE(primeira->GetOp(), TOperacao::b);
        if (lote) {
            QCOMPARE(volte(u"SELECT cdImovel FROM lote WHERE idLote = 7"_s).toString(), u"IM-9"_s);
            QCOMPARE(volte(u"SELECT cdMatricula FROM lote WHERE idLote = 7"_s).toString(), u"NOVO"_s);
            QCOMPARE(volte(u"SELECT idLogradouro FROM lote WHERE idLote = 7"_s).toInt(), 2);
        } else {
            QCOMPARE(volte(u"SELECT nmBairro FROM bairro WHERE idBairro = 1"_s).toString(), u"NOVO CENTRO"_s);
        }
    }

    // A record deleted after the list was read is said so in one text, whether "Alterar" finds it gone
    // or it goes while a refused save asks to read it again; the edit ends, nothing is written.
    void registroExcluidoDepoisDaLista_data() {
        QTest::addColumn<bool>("aoRecarregar");
        QTest::newRow("ao alterar") << false;
        QTest::newRow("ao ler de novo depois da recusa") << true;
    }
    void registroExcluidoDepoisDaLista() {
        QFETCH(bool, aoRecarregar);
        amb->script(u"dbVarzelonte"_s,
                    u"INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (9, 'VAZIO', 1)"_s);
        const QString exclui = u"DELETE FROM bairro WHERE idBairro = 9"_s;
        auto f = abre(u"bairro"_s);
        if (aoRecarregar) {
            abreParaAlterar(*f, 0, u"VAZIO"_s);
            campo(*f, u"EdtNmBairro"_s)->setText(u"VAZIO NOVO"_s);
            amb->script(u"dbVarzelonte"_s, u"UPDATE bairro SET nmBairro = 'CHEIO' WHERE idBairro = 9"_s);
            msgs().enquantoAberta([&] { amb->script(u"dbVarzelonte"_s, exclui); });
            msgs().responde(Resultado::Sim);
            f->tbtGravaClick();
        } else {
            f->cmbLocalizaPor->setCurrentIndex(0);
            f->EdtTextoLocaliza->setText(u"VAZIO"_s);
            f->btnLocalizaClick();
            f->dbgDblClick();
            amb->script(u"dbVarzelonte"_s, exclui);
            f->tbtAlteraClick();
        }
        QCOMPARE(msgs().ultimo(),
                 u"Este registro não existe mais: foi excluído depois que a lista foi lida."_s);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(volte(u"SELECT COUNT(*) FROM bairro WHERE idBairro = 9"_s).toInt(), 0);
    }

    // Both windows of one workstation editing one record: the second saves first. The first's save is
    // refused by the version, and the reason names no other user: this one changed it.
    void alteradoNestaSessaoNaoCulpaOutroUsuario() {
        auto primeira = abre(u"bairro"_s);
        abreParaAlterar(*primeira, 0, u"CENTRO"_s);
        auto segunda = abre(u"bairro"_s);
        abreParaAlterar(*segunda, 0, u"CENTRO"_s);
        campo(*segunda, u"EdtNmBairro"_s)->setText(u"CENTRO NOVO"_s);
        segunda->tbtGravaClick();
        QCOMPARE(segunda->GetOp(), TOperacao::b);

        ativa(primeira.get());
        campo(*primeira, u"EdtNmBairro"_s)->setText(u"CENTRO VELHO"_s);
        msgs().responde(Resultado::Nao);
        primeira->tbtGravaClick();
        QVERIFY2(
            msgs().ultimo().startsWith(u"Tentativa de Alterar falhou!\r\rEste registro foi alterado em "
                                       "10/03/2026 às 09:00, depois que ele foi aberto nesta tela. Nada foi "
                                       "gravado."_s),
            qPrintable(msgs().ultimo()));
        QVERIFY(!msgs().ultimo().contains(u"Outro usuário"_s, Qt::CaseInsensitive));
        QCOMPARE(primeira->GetOp(), TOperacao::u);
        QCOMPARE(volte(u"SELECT nmBairro FROM bairro WHERE idBairro = 1"_s).toString(), u"CENTRO NOVO"_s);
    }

    // The version moves with any writer's change (a script too), with the server's time, once per
    // change; an UPDATE that writes the values the row holds moves nothing; a lot's sale, which its
    // window never saves, leaves the lot's version alone.
    void versaoDeQualquerEscritor_data() {
        QTest::addColumn<QString>("alteracao");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<int>("versao");
        QTest::newRow("lote vendido") << "UPDATE lote SET flVendido = 1 WHERE idLote = 7"
                                      << "lote WHERE idLote = 7" << 0;
        QTest::newRow("lote") << "UPDATE lote SET cdMatricula = 'M-1' WHERE idLote = 7"
                              << "lote WHERE idLote = 7" << 1;
        QTest::newRow("lote, os mesmos valores")
            << "UPDATE lote SET cdLote = cdLote, mLote = mLote, cdMatricula = cdMatricula, idUF = idUF "
               "WHERE idLote = 7"
            << "lote WHERE idLote = 7" << 0;
        QTest::newRow("contrato, nome do comprador")
            << "UPDATE contrato SET nmCliente = 'FULANA' WHERE idContrato = 10"
            << "contrato WHERE idContrato = 10" << 1;
        QTest::newRow("contrato, observação")
            << "UPDATE contrato SET dsObservacao = 'x' WHERE idContrato = 10"
            << "contrato WHERE idContrato = 10" << 1;
        QTest::newRow("contrato, os mesmos valores") << "UPDATE contrato SET nmCliente = 'FULANO DE TAL', "
                                                        "vlParcela = 100, dsObservacao = dsObservacao, "
                                                        "dtCadastro = dtCadastro WHERE idContrato = 10"
                                                     << "contrato WHERE idContrato = 10" << 0;
        QTest::newRow("usuário") << "UPDATE usuario SET dtInativo = '2026-04-01' WHERE idUsuario = 1"
                                 << "usuario WHERE idUsuario = 1" << 1;
        QTest::newRow("usuário, os mesmos valores")
            << "UPDATE usuario SET nmUsuario = 'ANA', dsSenha = dsSenha, dtInativo = NULL WHERE idUsuario = 1"
            << "usuario WHERE idUsuario = 1" << 0;
        QTest::newRow("estado") << "UPDATE estado SET sgEstado = 'MT' WHERE idEstado = 2"
                                << "estado WHERE idEstado = 2" << 1;
        QTest::newRow("estado, a mesma sigla") << "UPDATE estado SET sgEstado = 'MG' WHERE idEstado = 2"
                                               << "estado WHERE idEstado = 2" << 0;
        QTest::newRow("tipo de cobrança, os mesmos valores")
            << "UPDATE TipoCobranca SET prMulta = 2, prJuros = 1, flUtilizarIGPM = 0, prIGPM = NULL "
               "WHERE idTipoCobranca = 1"
            << "TipoCobranca WHERE idTipoCobranca = 1" << 0;
        QTest::newRow("tipo de cobrança, juros")
            << "UPDATE TipoCobranca SET prJuros = 1.5 WHERE idTipoCobranca = 1"
            << "TipoCobranca WHERE idTipoCobranca = 1" << 1;
    }
    void versaoDeQualquerEscritor() {
        QFETCH(QString, alteracao);
        QFETCH(QString, tabela);
        QFETCH(int, versao);
        QCOMPARE(volte(u"SELECT nrVersao FROM "_s + tabela).toInt(), 0);
        con().Executar(alteracao);
        QCOMPARE(volte(u"SELECT nrVersao FROM "_s + tabela).toInt(), versao);
        const QVariant quando = volte(u"SELECT dtVersao FROM "_s + tabela);
        if (versao > 0)
            QCOMPARE(quando.toString().left(16), u"2026-03-10 09:00"_s);
        else
            QVERIFY(quando.isNull());
    }

    // The embedded server's version triggers name their columns (SQLite has no whole-row comparison):
    // every column of a registration table is compared, so a column added later and left out of its
    // trigger fails here. (PostgreSQL compares the whole row.)
    void gatilhosComparamTodasAsColunas() {
        if (con().postgresql())
            QSKIP("PostgreSQL compara a linha inteira (OLD.* IS DISTINCT FROM NEW.*).");
        const QMap<QString, QStringList> forasDaVersao{{u"contrato"_s, {u"nmClienteBusca"_s}},
                                                       {u"lote"_s, {u"idLote"_s, u"flVendido"_s}}};
        const QStringList tabelas{u"estado"_s,       u"cidade"_s,       u"bairro"_s, u"logradouro"_s,
                                  u"TipoContrato"_s, u"TipoCobranca"_s, u"quadra"_s, u"lote"_s,
                                  u"contrato"_s,     u"usuario"_s};
        for (const QString &t : tabelas) {
            const QString gatilho =
                volte(
                    u"SELECT sql FROM dbVarzelonte.sqlite_master WHERE type = 'trigger' AND name = 'tr%1Versao'"_s
                        .arg(t.left(1).toUpper() + t.mid(1)))
                    .toString();
            QVERIFY2(!gatilho.isEmpty(), qPrintable(t));
            for (const QString &coluna :
                 amb->primeiraColuna(u"SELECT name FROM pragma_table_info('%1', 'dbVarzelonte')"_s.arg(t))) {
                if (coluna == u"nrVersao"_s || coluna == u"dtVersao"_s ||
                    forasDaVersao.value(t).contains(coluna))
                    continue;
                QVERIFY2(gatilho.contains(u"NEW.%1,"_s.arg(coluna)) ||
                             gatilho.contains(u"NEW.%1)"_s.arg(coluna)),
                         qPrintable(t + u"."_s + coluna));
            }
        }
    }

    // ---- Places a lot or a contract names

    // A place chosen in the combos is deleted at another workstation before the save: refused with
    // the first missing place named, nothing written.
    void lugarExcluidoAntesDeGravar_data() {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QStringList>("excluidos");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("lote novo, logradouro") << "loteNovo" << QStringList{u"logradouro:2"_s}
                                               << "Tentativa de Inserir falhou!\r\rO logradouro escolhido "
                                                  "não existe mais: outro usuário o excluiu.";
        QTest::newRow("lote novo, estado e o que há nele")
            << "loteNovo" << QStringList{u"logradouro:2"_s, u"bairro:3"_s, u"cidade:2"_s, u"estado:2"_s}
            << "Tentativa de Inserir falhou!\r\rO estado escolhido não existe mais: outro usuário o excluiu.";
        QTest::newRow("lote alterado, bairro")
            << "lote" << QStringList{u"logradouro:2"_s, u"bairro:3"_s}
            << "Tentativa de Alterar falhou!\r\rO bairro escolhido não existe mais: outro usuário o excluiu.";
        QTest::newRow("contrato alterado, cidade")
            << "contrato" << QStringList{u"logradouro:2"_s, u"bairro:3"_s, u"cidade:2"_s}
            << "Tentativa de Alterar falhou!\r\rA cidade escolhida não existe mais: outro usuário a excluiu.";
    }
    void lugarExcluidoAntesDeGravar() {
        QFETCH(QString, janela);
        QFETCH(QStringList, excluidos);
        QFETCH(QString, motivo);
        const QVariant lotes = volte(u"SELECT COUNT(*) FROM lote"_s);
        auto f = abre(janela == u"loteNovo"_s ? u"lote"_s : janela);
        if (auto *l = qobject_cast<TfrmCadLote *>(f.get())) {
            if (janela == u"loteNovo"_s) {
                l->tbtIncluiClick();
                l->edtCdLote->setText(u"9"_s);
                escolhe(l->cbQuadra, 1);
                l->edtMetrosLoteFrente->setValor(10);
                l->edtMetrosLoteFundo->setValor(10);
                l->edtMetrosLoteEsquerdo->setValor(25);
                l->edtMetrosLoteDireito->setValor(25);
            } else {
                abreParaAlterar(*l, 0, u"7"_s);
            }
            escolheLugar(l->cbUF, l->cbCidade, l->cbBairro, l->cbLogradouro, 2, 2, 3, 2);
        } else {
            auto *c = qobject_cast<TfrmCadContrato *>(f.get());
            abreParaAlterar(*c, 0, u"10"_s);
            escolheLugar(c->cbUF, c->cbCidade, c->cbBairro, c->cbLogradouro, 2, 2, 3, 2);
        }
        outra = std::make_unique<TOutraEstacao>(u"excluiLugares"_s, excluidos);
        const TResultadoEstacao r = outra->termina();
        QCOMPARE(r.resultado, QStringList(excluidos.size(), u"excluído"_s).join(u'\n'));

        f->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), motivo);
        QVERIFY(f->GetOp() != TOperacao::b);
        QCOMPARE(volte(u"SELECT COUNT(*) FROM lote"_s), lotes);
        QCOMPARE(orfaos(), 0);
        QCOMPARE(volte(u"SELECT idUF FROM lote WHERE idLote = 7"_s).toInt(), 1);
        QCOMPARE(volte(u"SELECT idUF FROM contrato WHERE idContrato = 10"_s).toInt(), 1);
    }

    // A street deleted at another workstation while this one saves a new lot on it: the delete waits
    // for the save, then finds the lot and is refused; the lot keeps its street.
    void exclusaoEsperaPeloLoteNovo() {
        outraNoFimDe(u"SPIlote"_s, u"excluiLugares"_s, {u"logradouro:2"_s});
        auto f = abre(u"lote"_s);
        auto *l = qobject_cast<TfrmCadLote *>(f.get());
        l->tbtIncluiClick();
        l->edtCdLote->setText(u"9"_s);
        escolhe(l->cbQuadra, 1);
        l->edtMetrosLoteFrente->setValor(10);
        l->edtMetrosLoteFundo->setValor(10);
        l->edtMetrosLoteEsquerdo->setValor(25);
        l->edtMetrosLoteDireito->setValor(25);
        escolheLugar(l->cbUF, l->cbCidade, l->cbBairro, l->cbLogradouro, 2, 2, 3, 2);
        l->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), QString());
        QVERIFY(esperou);
        QVERIFY(outra);
        QCOMPARE(outra->termina().resultado, u"O registro está em uso (lotes)."_s);
        QCOMPARE(volte(u"SELECT COUNT(*) FROM logradouro WHERE idLogradouro = 2"_s).toInt(), 1);
        QCOMPARE(volte(u"SELECT idLogradouro FROM lote WHERE cdLote = '9'"_s).toInt(), 2);
        QCOMPARE(orfaos(), 0);
    }
};

VZ_TEST_MAIN_ESTACOES(TstVersoes, tarefas())
#include "tst_versoes.moc"

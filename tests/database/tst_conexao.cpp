// The data-access layer on both servers: every case runs on the embedded server and on PostgreSQL
// (a throwaway cluster of the run), and must behave the same on both.

#include "AlvoPG.h"
#include "Consulta.h"
#include "DoisServidores.h"
#include "Encargos.h"
#include "Erros.h"
#include "Procedimento.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

// Runs each case on a real connection and checks what comes back: values, error texts, row counts
// and transaction state. initTestCase prepares the servers once and registers two procedures on
// the local server object, through which connections to PostgreSQL find them too. init then
// empties the company tables before every data row, so cases count companies from zero. Cases open
// connections with abre(), often a second one to see only what was committed, and turn exceptions
// into text with mensagemDe. The clock of the local server is shared state: a case that fixes it
// must release it before its checks.
class TstConexao : public QObject {
    Q_OBJECT
    TDoisServidores m_servidores;

    QString servidor() const { return m_servidores.servidor(); }
    // The caller owns the connection, which goes away with the pointer. Since each call hands back
    // another one, a temporary *abre() reads from outside the transaction of a connection the case
    // already holds and shows only committed rows.
    std::unique_ptr<TConexaoBD> abre(const QString &catalogo = u"dbVarzelonte"_s) {
        return m_servidores.abre(catalogo);
    }
    // Gives the first column of the first row, or an invalid QVariant when the query returns no
    // row. Errors pass through to the caller, which is why refusal tests can wrap it in
    // mensagemDe.
    static QVariant valor(TConexaoBD &c, const QString &sql, const QVariantHash &p = {}) {
        TConsulta q(&c, sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            q.setParam(it.key(), it.value());
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Linhas().at(0).at(0);
    }
    // Puts the class name before the message, as in "EOleException: text", so a prefix check pins
    // both the type and the wording. No exception gives an empty string, which fails any
    // startsWith on a real prefix. Exceptions not derived from Exception are not caught and fail
    // the test.
    static QString mensagemDe(const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.ClassName() + u": "_s + e.Message();
        }
        return QString();
    }
    // Counts through the connection it is given, so inside a transaction the count includes that
    // connection's own uncommitted rows. Pass *abre() instead to count what others can see.
    int empresas(TConexaoBD &c) {
        return valor(c, u"SELECT COUNT(*) FROM dbCorporativo.tbgEmpresa"_s).toInt();
    }

private slots:
    // These rows form the global table of QtTest: every test function runs once for each of them,
    // combined with each row of its own _data function.
    void initTestCase_data() { TDoisServidores::dadosGlobais(); }

    // QtTest calls this once for the whole run, not once per server, so the procedures registered
    // here serve the cases of both.
    void initTestCase() {
        try {
            m_servidores.cria();
        } catch (const Exception &e) {
            // QFAIL returns from here, and QtTest then runs none of the cases, so a server that
            // could not be created shows up as one failure with its message rather than one per
            // case.
            QFAIL(qPrintable(e.Message()));
        }
        // Inserts a company (its new key comes back), can refuse, can fail after writing.
        m_servidores.local().registra(
            {u"SPItesteEmpresa"_s,
             {{u"@idEmpresa"_s, TTipoParam::Inteiro, TDirecao::Saida, 0},
              {u"@nmFantasia"_s, TTipoParam::Texto, TDirecao::Entrada, 10},
              {u"@flFalha"_s, TTipoParam::Inteiro, TDirecao::Entrada, 0}},
             [](TContextoProc &c) {
                 // The write comes before the possible error on purpose: a refusal raised earlier
                 // would leave nothing to undo, and the rollback tests would pass without testing
                 // anything.
                 c.exec(u"INSERT INTO dbCorporativo.tbgEmpresa (nmFantasia) VALUES (:n)"_s,
                        {{u"n"_s, c[u"@nmFantasia"_s]}});
                 // Read straight after the INSERT, because another insert on this connection would
                 // change the last key.
                 c.define(u"@idEmpresa"_s, c.ultimoId());
                 // A caller that never sets @flFalha leaves it Null, and toInt() of Null is 0, so
                 // the procedure succeeds unless 1 is asked for.
                 if (c[u"@flFalha"_s].toInt() == 1)
                     c.erro(u"Falha depois de gravar"_s);
             }});
        // Calls the one above twice, the second failing after its write, and goes on without it.
        m_servidores.local().registra(
            {u"SPItesteDuasEmpresas"_s,
             {{u"@nmFantasia"_s, TTipoParam::Texto, TDirecao::Entrada, 10}},
             [](TContextoProc &c) {
                 // Built on the connection of the running procedure, so the inner calls take part
                 // in the same transaction and a failed one can be undone alone.
                 TProcedimento interno(&c.conexao(), u"SPItesteEmpresa"_s);
                 interno.set(u"@nmFantasia"_s, c[u"@nmFantasia"_s]);
                 interno.ExecProc();
                 // Only the flag changes. The name set before the first call stays in the
                 // parameter, so the second call inserts the same name and then fails.
                 interno.set(u"@flFalha"_s, 1);
                 try {
                     interno.ExecProc();
                 } catch (const EOleException &) {
                 }
                 // Needs @idEmpresa to still hold the key of the first, successful call. Had the
                 // failed call replaced it, the WHERE would match no surviving row and
                 // procedimentoDentroDeProcedimento would not find the '!' at the end of the name.
                 c.exec(u"UPDATE dbCorporativo.tbgEmpresa SET nmFantasia = nmFantasia || '!' "
                        "WHERE idEmpresa = :id"_s,
                        {{u"id"_s, interno.get(u"@idEmpresa"_s)}});
             }});
    }

    // QtTest calls this before every data row, not just once per test function, so rows may reuse
    // fixed keys such as idEmpresa 1. Other tables are not emptied here; a case that writes to
    // them cleans up by itself.
    void init() {
        auto c = abre();
        // Branches go first: tbgFilial refers to tbgEmpresa by a foreign key, and a company that
        // still had a branch could not be deleted.
        c->Executar(u"DELETE FROM dbCorporativo.tbgFilial"_s);
        c->Executar(u"DELETE FROM dbCorporativo.tbgEmpresa"_s);
    }

    // In rows where ehPG is false the last columns are only fillers, since the test returns before
    // comparing them. A text may carry a second part after '|', the default database handed to
    // TAlvoPG::de.
    void servidorPeloTexto_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ehPG");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("porta");
        QTest::addColumn<QString>("banco");
        QTest::addColumn<bool>("local");
        QTest::newRow("url") << u"postgresql://db.empresa:6543/vendas"_s << true << u"db.empresa"_s << 6543
                             << u"vendas"_s << false;
        QTest::newRow("url sem porta")
            << u"postgresql://db/vendas"_s << true << u"db"_s << 5432 << u"vendas"_s << false;
        // A socket folder stands where the host would be, with its slashes written as %2F so they
        // do not end the host part of the URL. It is the one row expected to be local.
        QTest::newRow("socket") << u"postgresql://%2Fvar%2Frun%2Fpg/v"_s << true << u"/var/run/pg"_s << 5432
                                << u"v"_s << true;
        QTest::newRow("host e porta")
            << u"servidor-bd:5433"_s << true << u"servidor-bd"_s << 5433 << TAlvoPG::BancoPadrao << false;
        QTest::newRow("pasta") << u"/home/x/Varzelonte/Banco"_s << false << QString() << 0 << QString()
                               << false;
        // 70000 is above 65535, the largest port. The whole text is then no PostgreSQL target at
        // all, instead of falling back to 5432.
        QTest::newRow("porta inválida")
            << u"servidor:70000"_s << false << QString() << 0 << QString() << false;
        // The installation settings name the database of a bare host; a URL names its own.
        QTest::newRow("host, banco das configurações")
            << u"servidor-bd|loteamento"_s << true << u"servidor-bd"_s << 5432 << u"loteamento"_s << false;
        QTest::newRow("url, banco da url")
            << u"postgresql://db/vendas|loteamento"_s << true << u"db"_s << 5432 << u"vendas"_s << false;
    }
    void servidorPeloTexto() {
        QFETCH(QString, texto);
        QFETCH(bool, ehPG);
        // The '|' is a device of this table and never reaches the parser. "servidor-bd|loteamento"
        // gives the server "servidor-bd" and the default "loteamento"; a text without '|' gets
        // BancoPadrao as its default.
        const QString padrao = texto.contains(u'|') ? texto.section(u'|', 1) : TAlvoPG::BancoPadrao;
        const auto alvo = TAlvoPG::de(texto.section(u'|', 0, 0), padrao);
        QCOMPARE(alvo.has_value(), ehPG);
        if (!alvo)
            return;
        // QTEST compares with the column of that name in the current row, so the columns declared
        // in servidorPeloTexto_data must keep these names.
        QTEST(alvo->host, "host");
        QTEST(alvo->porta, "porta");
        QTEST(alvo->banco, "banco");
        QTEST(alvo->local(), "local");
    }

    // Over the network TLS is always required, and verified (certificate and host name) when the
    // settings name the authorities; a Unix socket never leaves the machine.
    void tlsDaConexao_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("autoridade");
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("sslrootcert");
        QTest::newRow("rede") << u"postgresql://db/v"_s << QString() << u"require"_s << QString();
        QTest::newRow("rede com autoridade") << u"postgresql://db/v"_s << u"/etc/varzelonte/ca.pem"_s
                                             << u"verify-full"_s << u"/etc/varzelonte/ca.pem"_s;
        // The authority is filled in here as well, to show that a socket ignores it: sslmode stays
        // "disable" and no sslrootcert is passed on.
        QTest::newRow("socket") << u"postgresql://%2Ftmp/v"_s << u"/etc/varzelonte/ca.pem"_s << u"disable"_s
                                << QString();
    }
    void tlsDaConexao() {
        QFETCH(QString, texto);
        QFETCH(QString, autoridade);
        auto alvo = TAlvoPG::de(texto, TAlvoPG::BancoPadrao);
        QVERIFY(alvo);
        alvo->autoridade = autoridade;
        const TAlvoPG::Parametros p = alvo->parametros(u"u"_s, u"s"_s, u"teste"_s);
        // chaves and valores are parallel lists, so the position of a key gives its value. A key
        // that is absent reads as an empty string, which is how the rows express that sslrootcert
        // must not be there; an empty value would look the same.
        auto valor = [&p](const char *chave) {
            const qsizetype i = p.chaves.indexOf(QByteArray(chave));
            return i < 0 ? QString() : QString::fromUtf8(p.valores.at(i));
        };
        QTEST(valor("sslmode"), "sslmode");
        QTEST(valor("sslrootcert"), "sslrootcert");
    }

    void servidorAusenteEhFalhaDeRede() {
        QFETCH_GLOBAL(bool, postgresql);
        // Built by hand instead of with abre(), because the failure must happen inside the Open()
        // that mensagemDe watches. The PostgreSQL address is a socket folder that does not exist,
        // so no network or name lookup is involved.
        TConexaoBD c(&m_servidores.local());
        c.setServidor(postgresql ? u"postgresql://%2Ftmp%2Fvz-nao-existe/x"_s
                                 : m_servidores.pastaEmbutida() + u"-nao-existe"_s);
        c.setDatabase(u"dbVarzelonte"_s);
        const QString m = mensagemDe([&] { c.Open(); });
        QVERIFY2(m.startsWith(u"EOleException: [DBNETLIB]"_s), qPrintable(m));
        QVERIFY(!c.Connected());
        // The second half separates two failures: here the server answers, but the catalogue is
        // unknown, and the text must speak of the login instead of the network. The comparison
        // ignores case, so the servers may differ in capitals.
        TConexaoBD errado(&m_servidores.local());
        errado.setServidor(servidor());
        errado.setDatabase(u"dbOutro"_s);
        QVERIFY(mensagemDe([&] { errado.Open(); }).contains(u"login failed"_s, Qt::CaseInsensitive));
    }

    void parametrosLigadosNuncaViramSQL() {
        auto c = abre();
        // One text holds the traps of a parameter scan. :a and :A are the same parameter, the
        // quoted ':a' is plain text, and the :b after -- belongs to a comment that ends at the
        // line break, so only the :b on the next line is bound. :nada is never set and must read
        // as Null.
        TConsulta q(c.get(), u"SELECT :a + :A AS dobro, ':a' AS literal, -- :b\n :b AS b, :nada AS nada"_s);
        // The value for b would close a string and drop a table if it were pasted into the
        // statement. Bound, it comes back unchanged, and the count at the end shows the table is
        // still there.
        q.setParam(u"a"_s, 21).setParam(u"B"_s, u"x'); DROP TABLE dbCorporativo.tbgEmpresa; --"_s);
        q.Open();
        QCOMPARE(q.FieldByName(u"DOBRO"_s).AsInteger(), 42);
        QCOMPARE(q.FieldByName(u"literal"_s).AsString(), u":a"_s);
        QCOMPARE(q.FieldByName(u"b"_s).AsString(), u"x'); DROP TABLE dbCorporativo.tbgEmpresa; --"_s);
        QVERIFY(q.FieldByName(u"nada"_s).IsNull());
        // The same text again reuses its statement, with new values and a Null where a number was.
        q.setParam(u"a"_s, VarNull());
        q.Open();
        QVERIFY(q.FieldByName(u"dobro"_s).IsNull());
        QCOMPARE(empresas(*c), 0);
    }

    void valoresVoltamComoForamGravados() {
        auto c = abre();
        c->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'E')"_s);
        // The length is given because the first byte is zero and a C string would end there. The
        // other bytes are a control character, one that is not valid UTF-8, a quote and a
        // backslash, which text conversion or escaping would alter.
        const QByteArray imagem("\x00\x01\xff'\\", 5);
        c->Executar(
            u"INSERT INTO dbCorporativo.segImagemSistemas (idImagem, nmFantasiaEmpresa, imgLogin, dtInicio) "
            "VALUES (:id, :nome, :img, :dt)"_s,
            {{u"id"_s, 7},
             {u"nome"_s, u"Ação Çé"_s},
             {u"img"_s, imagem},
             {u"dt"_s, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))}});
        // The date is also used as a condition, so the test needs the stored form and the bound
        // form to be equal, not merely to read back alike. One row found proves it.
        TConsulta q(c.get(),
                    u"SELECT nmFantasiaEmpresa, imgLogin, dtInicio FROM dbCorporativo.segImagemSistemas "
                    "WHERE idImagem = :id AND dtInicio = :dt"_s);
        q.setParam(u"id"_s, 7).setParam(u"dt"_s, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(u"nmFantasiaEmpresa"_s).AsString(), u"Ação Çé"_s);
        QCOMPARE(q.FieldByName(u"imgLogin"_s).AsBytes(), imagem);
        QCOMPARE(q.FieldByName(u"dtInicio"_s).AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        // Money goes in and comes back to the cent, and compares equal to itself.
        c->Executar(u"DELETE FROM TipoCobranca WHERE idTipoCobranca = 90"_s);
        // 123456789 cents is 1.234.567,89. The amount is bound as a Dinheiro and searched for by
        // equality, so a stored value off by a fraction of a cent would return no row.
        c->Executar(
            u"INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, vlDespesaJudicial) VALUES (90, 'T', :v)"_s,
            {{u"v"_s, QVariant::fromValue(Dinheiro::centavos(123456789))}});
        TConsulta m(c.get(), u"SELECT vlDespesaJudicial FROM TipoCobranca WHERE vlDespesaJudicial = :v"_s);
        m.setParam(u"v"_s, QVariant::fromValue(Dinheiro::centavos(123456789)));
        m.Open();
        QCOMPARE(m.RecordCount(), 1);
        QCOMPARE(m.FieldByName(u"vlDespesaJudicial"_s).AsDinheiro(), Dinheiro::centavos(123456789));
        // init does not touch these two tables, so the rows are removed here. The same DELETE also
        // runs before the insert, in case a run that stopped halfway left row 90 behind.
        c->Executar(u"DELETE FROM TipoCobranca WHERE idTipoCobranca = 90"_s);
        c->Executar(u"DELETE FROM dbCorporativo.segImagemSistemas"_s);
    }

    // A NUL inside a text would be cut there by PostgreSQL and kept by the embedded server: both
    // refuse it before anything runs, naming the value, in a query as in a procedure, inside the
    // caller's transaction too. Other control characters still go through.
    void textoComNuloRecusadoNosDoisServidores_data() {
        // nome is the name the message must show: the parameter of the statement, with its colon,
        // or that of the procedure, with its @.
        QTest::addColumn<bool>("procedimento");
        QTest::addColumn<bool>("emTransacao");
        QTest::addColumn<QString>("nome");
        QTest::newRow("consulta") << false << false << u":n"_s;
        QTest::newRow("consulta na transação") << false << true << u":n"_s;
        QTest::newRow("procedimento") << true << false << u"@nmFantasia"_s;
        QTest::newRow("procedimento na transação") << true << true << u"@nmFantasia"_s;
    }
    void textoComNuloRecusadoNosDoisServidores() {
        QFETCH(bool, procedimento);
        QFETCH(bool, emTransacao);
        QFETCH(QString, nome);
        auto c = abre();
        // The NUL is the third character, after "ab", and the message counts from one, hence
        // "posição 3". It is joined as a QChar because a zero inside a plain C string would end
        // the text.
        const QString texto = u"ab"_s + QChar(0) + u"cdef"_s;
        // The same write by either route, so the checks below hold for a bare statement and for a
        // procedure alike. It is used twice, first with the refused text and then with an accepted
        // one.
        auto grava = [&](const QString &t) {
            if (procedimento) {
                TProcedimento sp(c.get(), u"SPItesteEmpresa"_s);
                sp.set(u"@nmFantasia"_s, t).set(u"@flFalha"_s, 0);
                sp.ExecProc();
            } else {
                c->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (nmFantasia) VALUES (:n)"_s,
                            {{u"n"_s, t}});
            }
        };
        if (emTransacao)
            c->BeginTrans();
        bool paraOUsuario = false;
        QString m;
        try {
            grava(texto);
        } catch (const EOleException &e) {
            m = e.Message();
            paraOUsuario = e.paraOUsuario();
        }
        QVERIFY2(m.contains(nome) && m.contains(u"caractere nulo"_s) && m.contains(u"posição 3"_s) &&
                     m.contains(u"Nada foi gravado"_s),
                 qPrintable(m));
        QVERIFY(paraOUsuario);
        // The caller's transaction goes on: nothing was sent to the server.
        grava(u"a\x01\tb"_s);
        if (emTransacao)
            c->CommitTrans();
        // Counted through another connection: exactly one company means the refused text left no
        // row and the second write was committed. In PostgreSQL a failed statement blocks the rest
        // of its transaction, so the second write also shows that the refusal came first.
        QCOMPARE(empresas(*abre()), 1);
        QCOMPARE(valor(*c, u"SELECT nmFantasia FROM dbCorporativo.tbgEmpresa"_s).toString(), u"a\x01\tb"_s);
        // A read is refused the same way.
        QVERIFY(mensagemDe([&] {
                    valor(*c, u"SELECT COUNT(*) FROM dbCorporativo.tbgEmpresa WHERE nmFantasia = :nome"_s,
                          {{u"nome"_s, texto}});
                }).contains(u":nome"_s));
    }

    // Stored date-time texts as both servers hand them over, and the ones that are no date.
    void textosDeDataHora_data() {
        // An invalid QDateTime in esperado marks a text that must be rejected. Those rows have the
        // usual shape with one wrong part: a day February 2024 does not have, an hour past 23, or
        // a letter or sign where a digit belongs.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDateTime>("esperado");
        const QDateTime dia(QDate(2024, 2, 29), QTime(23, 59, 58));
        QTest::newRow("segundos") << u"2024-02-29 23:59:58"_s << dia;
        QTest::newRow("com T") << u"2024-02-29T23:59:58"_s << dia;
        QTest::newRow("milésimos") << u"2024-02-29 23:59:58.250"_s << dia.addMSecs(250);
        QTest::newRow("minutos") << u"2024-02-29 23:59"_s << QDateTime(QDate(2024, 2, 29), QTime(23, 59));
        QTest::newRow("só a data") << u"2024-02-29"_s << QDate(2024, 2, 29).startOfDay();
        QTest::newRow("dia inexistente") << u"2024-02-30 10:00:00"_s << QDateTime();
        QTest::newRow("hora 24") << u"2024-02-29 24:00:00"_s << QDateTime();
        QTest::newRow("letra na hora") << u"2024-02-29 1a:00:00"_s << QDateTime();
        QTest::newRow("sinal na hora") << u"2024-02-29 +1:00:00"_s << QDateTime();
    }
    void textosDeDataHora() {
        QFETCH(QString, texto);
        QFETCH(QDateTime, esperado);
        const QDateTime lido = DadosSQL::dataHora(texto);
        // Validity is compared first. When both are invalid there is no value to compare, and the
        // test ends there.
        QCOMPARE(lido.isValid(), esperado.isValid());
        if (esperado.isValid())
            QCOMPARE(lido, esperado);
    }

    void errosComAsPalavrasDoProvedor_data() {
        // esperado is only the beginning of the message, so a row can stop where the rest may
        // vary, as the Null row does right after the opening quote of the column name.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("coluna") << u"SELECT naoExiste FROM dbCorporativo.tbgEmpresa"_s
                                << u"Invalid column name 'naoExiste'."_s;
        QTest::newRow("sintaxe") << u"SELEC 1"_s << u"Incorrect syntax near 'SELEC'."_s;
        QTest::newRow("tabela") << u"SELECT 1 FROM dbCorporativo.semTabela"_s
                                << u"Invalid object name 'dbCorporativo.semTabela'."_s;
        // init has just emptied the companies, so number 999 cannot exist and the branch has
        // nothing to refer to.
        QTest::newRow("chave estrangeira")
            << u"INSERT INTO dbCorporativo.tbgFilial (nmFilial, idEmpresa) VALUES ('f', 999)"_s
            << u"A empresa (nº 999) não existe mais: outro usuário a excluiu. Nada foi gravado."_s;
        // Both rows of the one INSERT carry key 5, so the statement collides with itself and needs
        // no earlier data.
        QTest::newRow("chave única") << u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) "
                                        "VALUES (5, 'a'), (5, 'b')"_s
                                     << u"Já existe a empresa com estes dados"_s;
        QTest::newRow("nulo") << u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa) VALUES (6)"_s
                              << u"Cannot insert the value NULL into column '"_s;
    }
    void errosComAsPalavrasDoProvedor() {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        auto c = abre();
        // The connection is opened outside the lambda, so the message compared can only come from
        // the statement and not from opening the connection.
        const QString m = mensagemDe([&] {
            TConsulta q(c.get(), sql);
            q.Open();
        });
        QVERIFY2(m.startsWith(u"EOleException: "_s + esperado), qPrintable(m));
        // The connection goes on after the error.
        QCOMPARE(empresas(*c), 0);
    }

    // vz_mult (the yearly adjustment's raise) gives no amount past the largest accepted,
    // 9.999.999.999.999,99, either way: that one it gives, one cent more is an error.
    void multAteOMaximo() {
        auto c = abre();
        // 9090909090909.08 x 1.1 = 9999999999999.988, which rounds to 9.999.999.999.999,99, the
        // maximum. With .09 the product is 9999999999999.999, which rounds to
        // 10.000.000.000.000,00 and must be refused.
        TConsulta q(c.get(),
                    u"SELECT vz_mult(9090909090909.08, 1.1) AS v, vz_mult(-9090909090909.08, 1.1) AS n"_s);
        q.Open();
        QCOMPARE(q.FieldByName(u"v"_s).AsDinheiro().emCentavos(), Dinheiro::MaximoCentavos);
        QCOMPARE(q.FieldByName(u"n"_s).AsDinheiro().emCentavos(), -Dinheiro::MaximoCentavos);
        for (const QString &expr :
             {u"vz_mult(9090909090909.09, 1.1)"_s, u"vz_mult(-9090909090909.09, 1.1)"_s}) {
            // Each expression runs in a query of its own: together in one SELECT, the first error
            // would hide whether the second is refused as well.
            const QString m = mensagemDe([&] {
                TConsulta e(c.get(), u"SELECT "_s + expr);
                e.Open();
            });
            QVERIFY2(m.startsWith(u"EOleException: "_s), qPrintable(expr + u": "_s + m));
        }
        QCOMPARE(empresas(*c), 0);
    }

    // The functions the queries call bare, on both servers, to the cent.
    void funcoesDoServidor_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("esperado");
        // Halves of a cent round away from zero: 100.50 x 1% = 1.005 gives 1.01, and -1.45 x 10% =
        // -0.145 gives -0.15. 1.005 and 2.675 have no exact binary form and lie slightly below the
        // half as doubles, so plain floating-point rounding would lose the cent.
        QTest::newRow("100,50 x 1%") << u"vz_pct(100.50, 1)"_s << u"1.01"_s;
        QTest::newRow("1,45 x 10%") << u"vz_pct(1.45, 10)"_s << u"0.15"_s;
        QTest::newRow("14,25 x 2%") << u"vz_pct(14.25, 2)"_s << u"0.29"_s;
        QTest::newRow("negativo") << u"vz_pct(-1.45, 10)"_s << u"-0.15"_s;
        QTest::newRow("meio centavo") << u"vz_arred(2.675)"_s << u"2.68"_s;
        QTest::newRow("meio negativo") << u"vz_arred(-2.675)"_s << u"-2.68"_s;
        QTest::newRow("fator") << u"vz_mult(1000, 0.333333)"_s << u"333.33"_s;
        QTest::newRow("nulo") << u"vz_pct(NULL, 2)"_s << QString();
        // The formatters only dress a number with the right count of digits: 11 for a CPF, 14 for
        // a CNPJ, 8 to 11 for a mobile and 8 or 10 for a landline. Anything else, such as a short
        // number, a letter or text already formatted, must come back as it was.
        QTest::newRow("cpf") << u"formatarCPF('52998224725')"_s << u"529.982.247-25"_s;
        QTest::newRow("cpf com brancos") << u"formatarCPF(' 52998224725\t')"_s << u"529.982.247-25"_s;
        QTest::newRow("cpf curto") << u"formatarCPF('5299822472')"_s << u"5299822472"_s;
        QTest::newRow("cpf já formatado") << u"formatarCPF('529.982.247-25')"_s << u"529.982.247-25"_s;
        QTest::newRow("cpf nulo") << u"formatarCPF(NULL)"_s << QString();
        QTest::newRow("cnpj") << u"formatarCNPJ('11222333000181')"_s << u"11.222.333/0001-81"_s;
        QTest::newRow("cnpj curto") << u"formatarCNPJ('1122233300018')"_s << u"1122233300018"_s;
        QTest::newRow("celular 11") << u"formatarCelular('(11) 98765-4321')"_s << u"(11) 98765-4321"_s;
        QTest::newRow("celular digitado") << u"formatarCelular('11987654321')"_s << u"(11) 98765-4321"_s;
        QTest::newRow("celular 10") << u"formatarCelular('1187654321')"_s << u"(11) 8765-4321"_s;
        QTest::newRow("celular 9") << u"formatarCelular('987654321')"_s << u"98765-4321"_s;
        QTest::newRow("celular 8") << u"formatarCelular('8765.4321')"_s << u"8765-4321"_s;
        QTest::newRow("celular 7") << u"formatarCelular('8765432')"_s << u"8765432"_s;
        QTest::newRow("celular com letra") << u"formatarCelular('11 9876x4321')"_s << u"11 9876x4321"_s;
        QTest::newRow("fixo 10") << u"formatarTelefoneFixo('1133334444')"_s << u"(11) 3333-4444"_s;
        QTest::newRow("fixo 8") << u"formatarTelefoneFixo('3333 4444')"_s << u"3333-4444"_s;
        QTest::newRow("fixo 11") << u"formatarTelefoneFixo('11933334444')"_s << u"11933334444"_s;
        QTest::newRow("sem acentos") << u"norm('AÇÃO Évora')"_s << u"acao evora"_s;
        QTest::newRow("relógio") << u"GETDATE()"_s << u"2024-02-29 23:59:58"_s;
    }
    void funcoesDoServidor() {
        QFETCH(QString, expr);
        QFETCH(QString, esperado);
        auto c = abre();
        // The tests' clock reaches the PostgreSQL session too.
        m_servidores.local().fixaRelogio(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        TConsulta q(c.get(), u"SELECT "_s + expr + u" AS v"_s);
        q.Open();
        // Released before any check, because a failed QCOMPARE returns from the function at once
        // and would leave the fixed time in force for the cases that follow.
        m_servidores.local().liberaRelogio();
        const TCampo v = q.FieldByName(u"v"_s);
        // A null QString marks an expected Null. Money is compared as Dinheiro, with "1.01" turned
        // into "1,01" for the parser, so the way each server writes its decimals does not matter;
        // GETDATE is compared as a date-time for the same reason.
        if (esperado.isNull())
            QVERIFY(v.IsNull());
        else if (expr.startsWith(u"vz_"_s))
            QCOMPARE(v.AsDinheiro(), Dinheiro::parse(QString(esperado).replace(u'.', u',')).value());
        else if (expr.startsWith(u"GETDATE"_s))
            QCOMPARE(v.AsDateTime(), QDateTime::fromString(esperado, u"yyyy-MM-dd HH:mm:ss"_s));
        else
            QCOMPARE(v.AsString(), esperado);
    }

    // The late charges the open-invoice queries compute on the server, against the C++ rules: the
    // same cents on both servers. Amounts and percentages go in as the databases hand them over.
    void encargosIguaisAoCpp_data() {
        // The rows hold no expected amounts, because encargosIguaisAoCpp gets them from the
        // Encargos rules. They are chosen for the edges: both sides of 30 days, a change of month
        // or year, leap days, halves of a cent, and Null against zero.
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QVariant>("vencimento");
        QTest::addColumn<QDateTime>("agora");
        // prMulta, prJuros, flUtilizarIGPM, prIGPM, administrativa, extrajudicial, judicial
        QTest::addColumn<QVariantList>("tipo");
        const QVariant N = VarNull();
        const QVariantList todos{2.0, 1.0, 1, 0.5, 10.0, 5.0, 20.0};
        // The hour defaults to 10 and is given where it should not matter: 23 on the due date
        // itself, or 0 on the first instant of a new day.
        auto em = [](int a, int m, int d, int h = 10) { return QDateTime(QDate(a, m, d), QTime(h, 0)); };
        auto dia = [](int a, int m, int d) { return QVariant(QDate(a, m, d)); };
        QTest::newRow("vence hoje, fim do dia")
            << QVariant(100.0) << dia(2025, 3, 1) << em(2025, 3, 1, 23) << todos;
        QTest::newRow("vencimento futuro") << QVariant(100.0) << dia(2025, 5, 1) << em(2025, 4, 1) << todos;
        QTest::newRow("30 dias, mesmo mês") << QVariant(100.0) << dia(2025, 3, 1) << em(2025, 3, 31) << todos;
        QTest::newRow("31 dias, mês seguinte")
            << QVariant(100.0) << dia(2025, 3, 1) << em(2025, 4, 1, 0) << todos;
        // 15 January to 14 February is 30 days across a change of month, while 1 to 31 March is 30
        // days within one. The pair tells a rule that counts days from one that counts months.
        QTest::newRow("30 dias em outro mês")
            << QVariant(100.0) << dia(2025, 1, 15) << em(2025, 2, 14) << todos;
        QTest::newRow("31 de janeiro a 3 de março")
            << QVariant(1234.56) << dia(2025, 1, 31) << em(2025, 3, 3) << todos;
        QTest::newRow("29 de fevereiro, 31 dias")
            << QVariant(999.99) << dia(2024, 2, 29) << em(2024, 3, 31) << todos;
        QTest::newRow("até 29 de fevereiro, 30 dias")
            << QVariant(999.99) << dia(2024, 1, 30) << em(2024, 2, 29, 23) << todos;
        QTest::newRow("virada de ano") << QVariant(100.5) << dia(2024, 12, 31) << em(2025, 1, 1, 0) << todos;
        // 10% of 1.45 is 0.145, exactly half a cent, and every percentage of the row is 10 so that
        // each charge meets such a value. The next row repeats it below zero, where rounding must
        // mirror it.
        QTest::newRow("meio centavo sobe") << QVariant(1.45) << dia(2025, 1, 1) << em(2025, 3, 2)
                                           << QVariantList{10.0, 10.0, 1, 10.0, 10.0, 10.0, 10.0};
        QTest::newRow("meio centavo negativo") << QVariant(-1.45) << dia(2025, 1, 1) << em(2025, 3, 2)
                                               << QVariantList{10.0, 10.0, 1, 10.0, 10.0, 10.0, 10.0};
        QTest::newRow("percentual com três casas") << QVariant(100.5) << dia(2024, 1, 10) << em(2025, 4, 1)
                                                   << QVariantList{0.125, 0.145, 1, 0.015, 2.005, 0.5, N};
        // The amount and percentages are integers here, not doubles, so the functions also meet
        // arguments of an integer type.
        QTest::newRow("valor inteiro, percentuais inteiros")
            << QVariant(250) << dia(2024, 6, 5) << em(2025, 1, 5) << QVariantList{2, 1, 1, 3, 10, 5, 7};
        QTest::newRow("valor grande, anos de atraso")
            << QVariant(9999999999.99) << dia(2020, 1, 31) << em(2025, 12, 1)
            << QVariantList{99.99, 9.99, 1, 5.55, 50.0, 25.0, 12.5};
        QTest::newRow("multa vazia zera despesas") << QVariant(100.0) << dia(2025, 1, 10) << em(2025, 4, 15)
                                                   << QVariantList{N, 1.0, 1, 0.5, 10.0, 5.0, 3.0};
        QTest::newRow("juros vazios zeram despesas") << QVariant(100.0) << dia(2025, 1, 10) << em(2025, 4, 15)
                                                     << QVariantList{2.0, N, 1, 0.5, 10.0, 5.0, 3.0};
        // The counterpart of the two rows above: a zero fine or interest is a value, and only a
        // Null one counts as empty.
        QTest::newRow("percentual zero não é vazio")
            << QVariant(100.0) << dia(2025, 1, 10) << em(2025, 4, 15) << QVariantList{0, 0, 1, 0, 10.0, 0, N};
        QTest::newRow("IGPM desligado") << QVariant(100.0) << dia(2025, 1, 10) << em(2025, 4, 15)
                                        << QVariantList{2.0, 1.0, 0, 0.5, 10.0, 5.0, N};
        QTest::newRow("IGPM nulo") << QVariant(100.0) << dia(2025, 1, 10) << em(2025, 4, 15)
                                   << QVariantList{2.0, 1.0, N, 0.5, 10.0, 5.0, N};
        QTest::newRow("sem tipo de cobrança")
            << QVariant(100.0) << dia(2024, 1, 10) << em(2025, 4, 1) << QVariantList{N, N, N, N, N, N, N};
        QTest::newRow("valor nulo") << N << dia(2024, 1, 10) << em(2025, 4, 1) << todos;
        QTest::newRow("vencimento nulo") << QVariant(100.0) << N << em(2025, 4, 1) << todos;
    }
    void encargosIguaisAoCpp() {
        QFETCH(QVariant, valor);
        QFETCH(QVariant, vencimento);
        QFETCH(QDateTime, agora);
        QFETCH(QVariantList, tipo);
        // What the embedded server's functions hand the rules: cents and hundredths of a percent.
        const auto pct = Encargos::percentualArmazenado;
        // The C++ side gets the percentages through percentualArmazenado, while the query below
        // binds the raw values of the row. Both start from the same numbers and convert them
        // separately, which is what the comparison is about.
        Encargos::TTipoCobranca t;
        t.prMulta = pct(tipo[0]);
        t.prJuros = pct(tipo[1]);
        // Null and 0 both mean the index is off, as the rows "IGPM nulo" and "IGPM desligado"
        // expect.
        t.flUtilizarIGPM = !tipo[2].isNull() && tipo[2].toInt() != 0;
        t.prIGPM = pct(tipo[3]);
        t.despesaAdministrativa = pct(tipo[4]);
        t.despesaExtraJudicial = pct(tipo[5]);
        t.despesaJudicial = pct(tipo[6]);

        auto c = abre();
        // The SQL functions take no current date and go by the server's clock, whereas the C++
        // rules receive agora as an argument. Fixing the clock at agora makes both compute for the
        // same instant.
        m_servidores.local().fixaRelogio(agora);
        TConsulta q(
            c.get(),
            u"SELECT vz_multa_atraso(:v, :d, :pm) AS m, vz_igpm_atraso(:v, :d, :fi, :pi) AS i, "
            "vz_juros_atraso(:v, :d, :pj) AS j, vz_despesas_atraso(:v, :d, :pm, :pj, :a, :e, :ju) AS x"_s);
        q.setParam(u"v"_s, valor)
            .setParam(u"d"_s, vencimento)
            .setParam(u"pm"_s, tipo[0])
            .setParam(u"pj"_s, tipo[1])
            .setParam(u"fi"_s, tipo[2])
            .setParam(u"pi"_s, tipo[3])
            .setParam(u"a"_s, tipo[4])
            .setParam(u"e"_s, tipo[5])
            .setParam(u"ju"_s, tipo[6]);
        q.Open();
        m_servidores.local().liberaRelogio();
        const char *colunas[] = {"m", "i", "j", "x"};
        // Without an amount or a due date the four charges must be Null, not zero. The test stops
        // here because the rules below take a plain Dinheiro and QDate and cannot express a
        // missing one.
        if (valor.isNull() || vencimento.isNull()) {
            for (const char *col : colunas)
                QVERIFY2(q.FieldByName(QString::fromLatin1(col)).IsNull(), col);
            return;
        }
        const Dinheiro v = Dinheiro::deReais(valor.toDouble());
        const QDate d = vencimento.toDate();
        const Dinheiro esperado[] = {
            Encargos::multa(v, d, agora, t.prMulta), Encargos::igpm(v, d, agora, t.flUtilizarIGPM, t.prIGPM),
            Encargos::juros(v, d, agora, t.prJuros), Encargos::despesas(v, d, agora, t)};
        for (int k = 0; k < 4; ++k) {
            const TCampo campo = q.FieldByName(QString::fromLatin1(colunas[k]));
            QVERIFY2(!campo.IsNull(), colunas[k]);
            // Compared as formatted text, so a failure prints the two amounts in readable form.
            QCOMPARE(campo.AsDinheiro().formatado(), esperado[k].formatado());
        }
    }

    // Values reach a statement by name whether the call writes them in braces or in a hash: in any
    // case, with or without ':'; a name left out is Null, never the value an earlier run bound.
    void valoresPorNome() {
        auto c = abre();
        // All four inserts use this same text, so they can share one prepared statement; that is
        // what would let a value from an earlier run leak into a later one.
        const QString insere = u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia, nmRazaoSocial) "
                               "VALUES (:id, :fantasia, :razao)"_s;
        c->Executar(insere, {{u"id"_s, 1}, {u"fantasia"_s, u"chaves"_s}, {u"razao"_s, u"Chaves Ltda"_s}});
        // razao is left out right after a run that bound "Chaves Ltda" to it. Row 2 must end up
        // with Null there; a leftover binding would show as the name of row 1.
        c->Executar(insere, {{u":ID"_s, 2}, {u"Fantasia"_s, u"outra grafia"_s}});
        const QVariantHash hash{{u"id"_s, 3}, {u":FANTASIA"_s, u"hash"_s}, {u"razao"_s, u"Hash S.A."_s}};
        c->Executar(insere, hash);
        c->Executar(insere, {{u"id"_s, 4}, {u"fantasia"_s, u"sem razão"_s}});
        QStringList linhas;
        TConsulta q(c.get(), u"SELECT idEmpresa, nmFantasia, nmRazaoSocial FROM dbCorporativo.tbgEmpresa "
                             "ORDER BY idEmpresa"_s);
        q.Open();
        // Null is written as "(nulo)", because AsString alone could not tell it from an empty text
        // in the joined line.
        for (; !q.Eof(); q.Next())
            linhas << u"%1 %2 %3"_s.arg(q.FieldByName(u"idEmpresa"_s).AsInteger())
                          .arg(q.FieldByName(u"nmFantasia"_s).AsString(),
                               q.FieldByName(u"nmRazaoSocial"_s).IsNull()
                                   ? u"(nulo)"_s
                                   : q.FieldByName(u"nmRazaoSocial"_s).AsString());
        QCOMPARE(linhas, (QStringList{u"1 chaves Chaves Ltda"_s, u"2 outra grafia (nulo)"_s,
                                      u"3 hash Hash S.A."_s, u"4 sem razão (nulo)"_s}));
    }

    // Statement texts built afresh each time, as windows build them, each give their own result even
    // when a new text takes the memory of the last.
    void textosNovosACadaVez() {
        auto c = abre();
        // There are ten different texts, each used twice in a row and coming round again every ten
        // turns, so repeats and changes are both covered. At i = 13 the text is "SELECT 3 + :n"
        // and must give 1003; 1002 would be the result of the statement before it.
        for (int i = 0; i < 50; ++i)
            for (int vez = 0; vez < 2; ++vez) {
                TConsulta q(c.get(), u"SELECT %1 + :n"_s.arg(i % 10));
                q.setParam(u"n"_s, 1000);
                q.Open();
                QCOMPARE(q.Linhas().at(0).at(0).toInt(), 1000 + i % 10);
            }
    }

    void catalogoResolveNomesSemBanco() {
        // The catalogue is named in lower case and the table without a prefix. Reading the row
        // back through a dbVarzelonte connection with the full name proves that it went into
        // dbCorporativo and not into a table of another catalogue.
        auto c = abre(u"dbcorporativo"_s);
        c->Executar(u"INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (9, 'sem prefixo')"_s);
        QCOMPARE(valor(*abre(), u"SELECT nmFantasia FROM dbCorporativo.tbgEmpresa WHERE idEmpresa = 9"_s)
                     .toString(),
                 u"sem prefixo"_s);
    }

    void procedimentoNoSavepointDoChamador() {
        auto c = abre();
        // Outside a transaction: the procedure's writes stand on their own, and a failure leaves none.
        TProcedimento ok(c.get(), u"SPItesteEmpresa"_s);
        ok.set(u"@nmFantasia"_s, u"sozinha"_s);
        ok.ExecProc();
        const int id = ok.get(u"@idEmpresa"_s).toInt();
        QVERIFY(id > 0);
        // Read through a second connection, so the row must already be committed although the
        // caller never opened a transaction.
        QCOMPARE(valor(*abre(), u"SELECT nmFantasia FROM dbCorporativo.tbgEmpresa WHERE idEmpresa = :id"_s,
                       {{u"id"_s, id}})
                     .toString(),
                 u"sozinha"_s);
        TProcedimento falha(c.get(), u"SPItesteEmpresa"_s);
        falha.set(u"@nmFantasia"_s, u"falha"_s).set(u"@flFalha"_s, 1);
        QVERIFY(mensagemDe([&] { falha.ExecProc(); }).contains(u"Falha depois de gravar"_s));
        QCOMPARE(empresas(*c), 1);

        // Inside one: a failing call undoes only itself, and the caller's rollback takes the rest.
        c->BeginTrans();
        // The object from the first half is used again: a new ExecProc takes the new name and must
        // replace the output key with a larger one.
        ok.set(u"@nmFantasia"_s, u"primeira"_s);
        ok.ExecProc();
        QVERIFY(ok.get(u"@idEmpresa"_s).toInt() > id);
        QVERIFY(mensagemDe([&] { falha.ExecProc(); }).contains(u"Falha depois de gravar"_s));
        QVERIFY(c->InTransaction());
        // Two rows: "sozinha", committed earlier, and "primeira", still pending in this
        // transaction. The failed insert is gone. After the rollback only "sozinha" remains, and
        // "segunda" later brings the committed total back to two.
        QCOMPARE(empresas(*c), 2);
        c->RollbackTrans();
        QCOMPARE(empresas(*c), 1);
        c->BeginTrans();
        ok.set(u"@nmFantasia"_s, u"segunda"_s);
        ok.ExecProc();
        c->CommitTrans();
        QCOMPARE(empresas(*abre()), 2);
    }

    // A procedure inside another undoes only itself when it fails; the savepoint statements kept by
    // the connection serve again after it reconnects.
    void procedimentoDentroDeProcedimento() {
        auto c = abre();
        TProcedimento duas(c.get(), u"SPItesteDuasEmpresas"_s);
        TProcedimento falha(c.get(), u"SPItesteEmpresa"_s);
        falha.set(u"@nmFantasia"_s, u"falha"_s).set(u"@flFalha"_s, 1);
        // Each round leaves exactly one company: the second insert of the nested procedure and the
        // one of falha are both undone. Round 0 commits "dupla0!" and round 1 "dupla1!", so the
        // counts are 1 and 2.
        for (int volta = 0; volta < 2; ++volta) {
            c->BeginTrans();
            duas.set(u"@nmFantasia"_s, u"dupla%1"_s.arg(volta));
            duas.ExecProc();
            QVERIFY(mensagemDe([&] { falha.ExecProc(); }).contains(u"Falha depois de gravar"_s));
            c->CommitTrans();
            QCOMPARE(
                valor(*abre(), u"SELECT nmFantasia FROM dbCorporativo.tbgEmpresa ORDER BY idEmpresa DESC"_s)
                    .toString(),
                u"dupla%1!"_s.arg(volta));
            QCOMPARE(empresas(*abre()), volta + 1);
            // The procedure objects outlive the reconnection and keep the same connection object,
            // so the second round runs the savepoint statements over a new session.
            c->Close();
            c->Open();
        }
    }

    void escritorBloqueadoRecebeTempoEsgotado() {
        QFETCH_GLOBAL(bool, postgresql);
        auto a = abre();
        auto b = abre();
        a->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'a')"_s);
        // The wait is shortened for the test; the programs wait 15 s.
        b->Executar(postgresql ? u"SET lock_timeout = '100ms'"_s : u"PRAGMA busy_timeout = 100"_s);
        a->BeginTrans();
        a->Executar(u"UPDATE dbCorporativo.tbgEmpresa SET nmFantasia = 'de a' WHERE idEmpresa = 1"_s);
        bool paraOUsuario = false;
        // mensagemDe keeps only the text, so the inner catch notes paraOUsuario and throws the
        // same exception on. BeginTrans is inside as well, so the check holds whichever of the two
        // statements meets the lock.
        const QString m = mensagemDe([&] {
            try {
                b->BeginTrans();
                b->Executar(u"UPDATE dbCorporativo.tbgEmpresa SET nmFantasia = 'de b' WHERE idEmpresa = 1"_s);
            } catch (const EOleException &e) {
                paraOUsuario = e.paraOUsuario();
                throw;
            }
        });
        // Ends the failed transaction before b is used again. PostgreSQL refuses further
        // statements in a transaction that had an error, and the insert below would fail for the
        // wrong reason.
        b->RollbackTrans();
        // In the user's words, shown as it stands.
        QVERIFY2(m == u"EOleException: "_s + TextosBD::OutraEstacaoGravando, qPrintable(m));
        QVERIFY(paraOUsuario);
        if (postgresql) {
            // A server locks rows: another workstation's write elsewhere goes on meanwhile.
            b->BeginTrans();
            b->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) VALUES (2, 'b')"_s);
            b->CommitTrans();
        }
        a->CommitTrans();
        // Read only after a has committed: "de a" shows that the update b tried left no trace.
        QCOMPARE(
            valor(*b, u"SELECT nmFantasia FROM dbCorporativo.tbgEmpresa WHERE idEmpresa = 1"_s).toString(),
            u"de a"_s);
    }

    // A write that is slow by itself waits for no other workstation: no sign of a wait, and none of
    // its time counts against the save's 15 s (a long run of the yearly adjustment is not cancelled).
    void escritaLentaNaoEhEspera() {
        QFETCH_GLOBAL(bool, postgresql);
        if (!postgresql)
            QSKIP("no servidor embutido só o bloqueio de outra conexão faz esperar");
        auto c = abre();
        QList<int> avisos;
        // Collects every sign of waiting the connection gives. The list must stay empty, since no
        // other connection holds a lock in this case.
        c->setAoEsperar([&](int ms) { avisos << ms; });
        c->BeginTrans();
        // pg_sleep(0.6) stands in the FROM, so the INSERT itself takes at least 0.6 s to run while
        // nothing blocks it.
        c->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) "
                    "SELECT 1, 'lenta' FROM pg_sleep(0.6)"_s);
        c->CommitTrans();
        QVERIFY2(avisos.isEmpty(), qPrintable(u"%1 avisos"_s.arg(avisos.size())));
        QCOMPARE(empresas(*abre()), 1);
    }

    void conexaoEncerradaPeloServidor() {
        QFETCH_GLOBAL(bool, postgresql);
        if (!postgresql)
            QSKIP("o servidor embutido não encerra conexões");
        auto c = abre();
        auto admin = abre();
        QCOMPARE(valor(*c, u"SELECT current_setting('application_name')"_s).toString(), u"Varzelonte"_s);
        // Identifies the server process behind c, so the second connection can end exactly that
        // session and stay alive to look at the data afterwards.
        const QVariant pid = valor(*c, u"SELECT pg_backend_pid()"_s);
        c->BeginTrans();
        c->Executar(u"INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'perdida')"_s);
        valor(*admin, u"SELECT pg_terminate_backend(CAST(:pid AS integer))"_s, {{u"pid"_s, pid}});
        // The next statement finds the network gone; the commit fails and nothing was written.
        const QString m =
            mensagemDe([&] { c->Executar(u"UPDATE dbCorporativo.tbgEmpresa SET idEmpresa = 2"_s); });
        QVERIFY2(m == u"EOleException: "_s + TextosBD::ConexaoPerdida, qPrintable(m));
        QVERIFY(!c->Connected());
        // The commit must fail aloud: returning normally would tell the program that a lost insert
        // had been saved.
        QVERIFY(mensagemDe([&] { c->CommitTrans(); }).contains(u"[DBNETLIB]"_s));
        // Called outside mensagemDe, so an exception here would fail the test. Callers roll back
        // in their error handling and must be able to do so with the connection already gone.
        c->RollbackTrans();
        // Asked through admin, whose session is still open. The insert was never committed, so the
        // server discarded it when the session ended.
        QCOMPARE(empresas(*admin), 0);
        // Opened again, the connection works.
        c->Close();
        c->Open();
        QCOMPARE(empresas(*c), 0);
    }
};

// Supplies a main with a QCoreApplication and no graphical interface. The .moc include after it is
// needed because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstConexao)
#include "tst_conexao.moc"

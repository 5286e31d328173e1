// The embedded server through the data-access layer: catalogues, procedures, errors, functions.

#include "Conexao.h"
#include "Consulta.h"
#include "Erros.h"
#include "Procedimento.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Exercises the embedded server through the connection, query and procedure classes, on real
// database files in a temporary folder. initTestCase() creates the files, registers a procedure
// made for the tests and opens m_con, which most tests share; init() empties tbgEmpresa before
// each of them. Tests that spoil a connection or need another folder or catalogue open their own
// connection on the same m_srv. Failures are mostly compared as text, through mensagemDe().
class TstServidor : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the connection goes before the server it points
    // to, and both go before the folder with their files. Keep this order of declaration.
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TConexaoBD> m_con;
    // A subfolder, so that the missing and the damaged folders used by two tests can sit beside it
    // without touching these files.
    QString pasta() const { return m_dir.path() + "/srv"; }

    // Returns "Class: message" for an Exception and an empty string when nothing was thrown, so a
    // test can also use it to show that a call succeeds. Other kinds of exception pass through.
    QString mensagemDe(const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.ClassName() + ": " + e.Message();
        }
        return QString();
    }

private slots:
    // The files must exist before the connection opens, and the procedure is registered before any
    // test can call it.
    void initTestCase() {
        TServidorLocal::criaBancos(pasta());
        m_srv = std::make_unique<TServidorLocal>();
        // A procedure of the tests: inserts a company, can refuse, can fail after writing.
        m_srv->registra({"SPItesteEmpresa",
                         {{"@idEmpresa", TTipoParam::Inteiro, TDirecao::Saida, 0},
                          {"@nmFantasia", TTipoParam::Texto, TDirecao::Entrada, 10},
                          {"@flFalha", TTipoParam::Inteiro, TDirecao::Entrada, 0},
                          {"@Retorno", TTipoParam::Inteiro, TDirecao::EntradaSaida, 0}},
                         [](TContextoProc &c) {
                             // The parameter is declared as @nmFantasia and read here in capitals,
                             // so this line also depends on names being matched without regard to
                             // case.
                             c.exec("INSERT INTO dbCorporativo.tbgEmpresa (nmFantasia) VALUES (:n)",
                                    {{"n", c["@NMFANTASIA"]}});
                             c.define("@idEmpresa", c.ultimoId());
                             // Fails on purpose after the insert, so that there is a write for the
                             // server to undo.
                             if (c["@flFalha"].toInt() == 1)
                                 c.erro("Falha depois de gravar");
                             // The name "recusa" gives -1 as a return value only: no error is
                             // raised and the inserted row stays.
                             c.define("@Retorno", c["@nmFantasia"].toString() == "recusa" ? -1 : 1);
                         }});
        m_con = std::make_unique<TConexaoBD>(m_srv.get());
        m_con->setServidor(pasta());
        m_con->setDatabase("dbVarzelonte");
        m_con->Open();
    }

    // Only this table is emptied. A test that writes to another one in the shared folder has to
    // clean up after itself.
    void init() { m_con->Executar("DELETE FROM dbCorporativo.tbgEmpresa"); }

    // SQLite by default creates a file that is missing, so a wrong path could look like an empty
    // server. Opening must fail as a lost connection instead, and must not create the folder.
    void servidorAusenteEhConexaoPerdida() {
        TConexaoBD c(m_srv.get());
        c.setServidor(m_dir.path() + "/nao-existe");
        c.setDatabase("dbCorporativo");
        const QString m = mensagemDe([&] { c.Open(); });
        QVERIFY2(m.startsWith("EOleException: [DBNETLIB]"), qPrintable(m));
        QVERIFY(!c.Connected());
        QVERIFY(!QDir(m_dir.path() + "/nao-existe").exists());
    }

    void consultaAtravessaOsTresBancos() {
        // Written straight into dbFolha's file and not through m_con, so the query below reads
        // what another connection stored.
        TServidorLocal::executaScript(
            pasta(), "dbFolha",
            "INSERT INTO folFuncionario (idFuncionario, nmFuncionario) VALUES (7, 'Ana')");
        m_con->Executar("INSERT INTO dbCorporativo.tbgEmpresa (idEmpresa, nmFantasia) VALUES (3, 'X')");
        // The two tables have no join condition: there is one row because init() left a single
        // company and the WHERE picks a single employee. The parameter is then set as "ID" and a
        // field read as "EMPRESA", both in another case than in the SQL.
        TConsulta q(m_con.get(),
                    "SELECT E.nmFantasia AS empresa, F.nmFuncionario AS func, "
                    "(SELECT COUNT(*) FROM dbVarzelonte.sqlite_master) AS n "
                    "FROM dbCorporativo.tbgEmpresa E, dbFolha.folFuncionario F WHERE F.idFuncionario = :id");
        q.setParam("ID", 7);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("EMPRESA").AsString(), QString("X"));
        QCOMPARE(q.FieldByName("func").AsString(), QString("Ana"));
        // init() does not clear this table, and arquivoDanificadoEhNomeado copies these files and
        // inserts employees 1 to 2000, so number 7 must not stay behind.
        TServidorLocal::executaScript(pasta(), "dbFolha", "DELETE FROM folFuncionario");
    }

    void parametroRepetidoEValoresLiterais() {
        // One value serves both uses of :a, giving 21 + 21 = 42. The ':a' inside quotes must stay
        // as text, and the :b in the comment must not count as a parameter; the line break ends
        // the comment, so the :b after it is a real one.
        TConsulta q(m_con.get(), "SELECT :a + :a AS dobro, ':a' AS literal, -- :b\n :b AS b");
        q.setParam("a", 21).setParam("b", "x");
        q.Open();
        QCOMPARE(q.FieldByName("dobro").AsInteger(), 42);
        QCOMPARE(q.FieldByName("literal").AsString(), QString(":a"));
        QCOMPARE(q.FieldByName("b").AsString(), QString("x"));
    }

    // The text would close the string and delete the table if it were pasted into the SQL. As a
    // parameter it is just a name that matches no row, so the first count is 0 and the row "fica"
    // is still there for the second.
    void textoDoUsuarioNuncaViraSQL() {
        const QString malicioso = "x'); DELETE FROM dbCorporativo.tbgEmpresa; --";
        m_con->Executar("INSERT INTO dbCorporativo.tbgEmpresa (nmFantasia) VALUES ('fica')");
        TConsulta q(m_con.get(), "SELECT COUNT(*) AS n FROM dbCorporativo.tbgEmpresa WHERE nmFantasia = :n");
        q.setParam("n", malicioso);
        q.Open();
        QCOMPARE(q.FieldByName("n").AsInteger(), 0);
        TConsulta t(m_con.get(), "SELECT COUNT(*) AS n FROM dbCorporativo.tbgEmpresa");
        t.Open();
        QCOMPARE(t.FieldByName("n").AsInteger(), 1);
    }

    void errosComAsPalavrasDoProvedor_data() {
        // SQLite's own errors must come out in SQL Server's wording, except for the broken foreign
        // key, which is explained in Portuguese. Company 999 cannot exist, since init() has
        // emptied the table.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("coluna") << "SELECT naoExiste FROM dbCorporativo.tbgEmpresa"
                                << "Invalid column name 'naoExiste'.";
        QTest::newRow("sintaxe") << "SELEC 1"
                                 << "Incorrect syntax near 'SELEC'.";
        QTest::newRow("tabela") << "SELECT 1 FROM dbCorporativo.semTabela"
                                << "Invalid object name";
        QTest::newRow("chave estrangeira")
            << "INSERT INTO dbCorporativo.tbgFilial (nmFilial, idEmpresa) VALUES ('f', 999)"
            << "não existe mais: outro usuário";
    }
    void errosComAsPalavrasDoProvedor() {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        const QString m = mensagemDe([&] {
            TConsulta q(m_con.get(), sql);
            q.Open();
        });
        QVERIFY2(m.startsWith("EOleException: "), qPrintable(m));
        QVERIFY2(m.contains(esperado), qPrintable(m));
    }

    // What a user or an administrator can act on reaches them in Portuguese, with what to do.
    void errosQueOUsuarioResolve_data() {
        // "preparo" runs first on the test's connection and brings about the condition; when it is
        // empty, the statement alone is enough.
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("pesquisa complexa") << ""
                                           << "SELECT 1 WHERE 'a' LIKE :p"
                                           << "O texto da pesquisa é longo ou complexo demais.";
        // query_only makes SQLite refuse writes on this connection, which stands in for files that
        // cannot be written, whatever account runs the test.
        QTest::newRow("somente leitura") << "PRAGMA query_only = 1"
                                         << "INSERT INTO dbCorporativo.tbgEmpresa (nmFantasia) VALUES ('x')"
                                         << "Os arquivos do servidor não aceitam gravação";
        // SQLite does not shrink the limit below the file's present size, so the file simply
        // cannot grow any more. A blob of 200000 bytes needs about 49 pages of 4096 and so runs
        // out of room.
        QTest::newRow("disco cheio") << "PRAGMA dbFolha.max_page_count = 1"
                                     << "INSERT INTO dbFolha.folFuncionario (idFuncionario, nmFuncionario) "
                                        "VALUES (99, zeroblob(200000))"
                                     << "O disco do servidor está cheio: nada foi gravado.";
    }
    void errosQueOUsuarioResolve() {
        QFETCH(QString, preparo);
        QFETCH(QString, sql);
        QFETCH(QString, inicio);
        TConexaoBD c(m_srv.get());
        c.setServidor(pasta());
        c.setDatabase("dbVarzelonte");
        c.Open();
        if (!preparo.isEmpty())
            c.Executar(preparo);
        bool paraOUsuario = false;
        QString m;
        try {
            TConsulta q(&c, sql);
            // 60000 characters exceed SQLite's default limit of 50000 bytes for a LIKE pattern.
            // The parameter is set for all rows, though only the first statement has a :p.
            q.setParam("p", QString(60000, '%'));
            q.Open();
        } catch (const EOleException &e) {
            m = e.Message();
            paraOUsuario = e.paraOUsuario();
        }
        QVERIFY2(m.startsWith(inicio), qPrintable(m));
        QVERIFY(paraOUsuario);
        // The shared connection must still read the same database after the failure; an empty
        // string means that nothing was thrown.
        QCOMPARE(
            mensagemDe([&] { TConsulta(m_con.get(), "SELECT COUNT(*) FROM dbFolha.folFuncionario").Open(); }),
            QString());
    }

    // A file damaged after the server opened is named when SQLite meets the damage.
    void arquivoDanificadoEhNomeado() {
        // Works on a copy of the files, since the damage is permanent and the other tests go on
        // using pasta().
        const QString outra = m_dir.path() + "/danificado";
        QVERIFY(QDir().mkpath(outra));
        for (const QString &a : TServidorLocal::Arquivos())
            QVERIFY(QFile::copy(pasta() + "/" + a, outra + "/" + a));
        // Two thousand employees make the file long enough to have data pages beyond the first,
        // which the size check below requires.
        TServidorLocal::executaScript(
            outra, "dbFolha",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO folFuncionario (idFuncionario, nmFuncionario) "
            "SELECT i, 'F' || i FROM n");
        TConexaoBD c(m_srv.get());
        c.setServidor(outra);
        c.setDatabase("dbVarzelonte");
        // Opened while the file is still sound, so the damage is met by the query and not by the
        // opening.
        c.Open();
        {
            // Every page but the first (the header and the catalogue) overwritten.
            QFile f(outra + "/dbFolha.db");
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 pagina = 4096;
            QVERIFY(f.size() > 2 * pagina);
            f.seek(pagina);
            // Overwrites from the second page to the end without changing the file's length: for a
            // file of 40960 bytes, the last 36864.
            f.write(QByteArray(int(f.size() - pagina), '\x55'));
        }
        // Adding up the length of every name forces SQLite to read the rows, and with them the
        // damaged pages.
        const QString m = mensagemDe([&] {
            TConsulta q(&c, "SELECT SUM(length(nmFuncionario)) AS n FROM dbFolha.folFuncionario");
            q.Open();
        });
        QVERIFY2(m.startsWith("EOleException: dbFolha.db: arquivo corrompido."), qPrintable(m));
        QVERIFY2(m.contains("cópia de segurança"), qPrintable(m));
    }

    void procedimentoPorNomeSemCaixaEComPontoEVirgula_data() {
        QTest::addColumn<QString>("nome");
        // Each row is another way to write the same procedure: in another case, with the ";1"
        // suffix and with the "dbo." prefix.
        QTest::newRow("exato") << "SPItesteEmpresa";
        QTest::newRow("caixa") << "spitesteempresa";
        QTest::newRow(";1") << "SPItesteEmpresa;1";
        QTest::newRow("dbo") << "dbo.SPITESTEEMPRESA;1";
    }
    void procedimentoPorNomeSemCaixaEComPontoEVirgula() {
        QFETCH(QString, nome);
        TProcedimento sp(m_con.get(), nome);
        // Parameter names are as flexible as the procedure's: another case here, and no "@" in the
        // next line.
        sp.set("@nmfantasia", "Loja");
        sp.set("flFalha", 0);
        sp.ExecProc();
        QVERIFY(sp.get("@idEmpresa").toInt() > 0);
        QCOMPARE(sp.get("@RETORNO").toInt(), 1);
        TConsulta q(m_con.get(), "SELECT nmFantasia FROM dbCorporativo.tbgEmpresa WHERE idEmpresa = :id");
        q.setParam("id", sp.get("@idEmpresa"));
        q.Open();
        QCOMPARE(q.FieldByName("nmFantasia").AsString(), QString("Loja"));
    }

    // An unknown procedure is reported only when it runs, so its object is built outside
    // mensagemDe(). An unknown parameter is already refused by set(), before anything runs.
    void procedimentoDesconhecidoOuParametroDesconhecido() {
        TProcedimento sp(m_con.get(), "SPInaoExiste");
        QVERIFY(
            mensagemDe([&] { sp.ExecProc(); }).contains("Could not find stored procedure 'SPInaoExiste'"));
        TProcedimento sp2(m_con.get(), "SPItesteEmpresa");
        QVERIFY(mensagemDe([&] { sp2.set("@semEsse", 1); }).startsWith("EOleException"));
    }

    void textoAlemDoTamanhoDeclaradoEhRecusado() {
        TProcedimento sp(m_con.get(), "SPItesteEmpresa");
        // Eleven characters for a parameter declared with ten. The call must fail rather than cut
        // the text, and the count below shows that the insert was not made.
        sp.set("@nmFantasia", "12345678901");
        QVERIFY(mensagemDe([&] { sp.ExecProc(); }).contains("truncated"));
        TConsulta q(m_con.get(), "SELECT COUNT(*) AS n FROM dbCorporativo.tbgEmpresa");
        q.Open();
        QCOMPARE(q.FieldByName("n").AsInteger(), 0);
    }

    void procedimentoEhAtomicoEDeixaATransacaoAoChamador() {
        // A failure after a write undoes only the procedure's own writes.
        m_con->BeginTrans();
        TProcedimento ok(m_con.get(), "SPItesteEmpresa");
        ok.set("@nmFantasia", "primeira");
        ok.ExecProc();
        // Called inside the same transaction as the first, with the flag that makes the procedure
        // fail after its insert.
        TProcedimento falha(m_con.get(), "SPItesteEmpresa");
        falha.set("@nmFantasia", "segunda");
        falha.set("@flFalha", 1);
        QVERIFY(mensagemDe([&] { falha.ExecProc(); }).contains("Falha depois de gravar"));
        // The failed call must not end the transaction, which belongs to the caller.
        QVERIFY(m_con->InTransaction());
        TConsulta q(m_con.get(), "SELECT group_concat(nmFantasia) AS n FROM dbCorporativo.tbgEmpresa");
        q.Open();
        QCOMPARE(q.FieldByName("n").AsString(), QString("primeira"));
        // The caller's rollback still takes the first call back.
        m_con->RollbackTrans();
        // The same query is opened again to read the table after the rollback. group_concat over
        // no rows is NULL, not an empty text.
        q.Open();
        QVERIFY(q.FieldByName("n").IsNull());
    }

    // Reaching the comparison is part of the test: had -1 been turned into an exception,
    // ExecProc() would have left the function first.
    void retornoMenosUmNaoEhErro() {
        TProcedimento sp(m_con.get(), "SPItesteEmpresa");
        sp.set("@nmFantasia", "recusa");
        sp.ExecProc();
        QCOMPARE(sp.get("@Retorno").toInt(), -1);
    }

    void arredondamentoDoDinheiro_data() {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<double>("esperado");
        // Halves go away from zero: 1% of 100,50 is 1,005 and becomes 1,01, and 10% of -1,45 is
        // -0,145 and becomes -0,15.
        QTest::newRow("100,50 x 1%") << "vz_pct(100.50, 1)" << 1.01;
        QTest::newRow("1,45 x 10%") << "vz_pct(1.45, 10)" << 0.15;
        QTest::newRow("14,25 x 2%") << "vz_pct(14.25, 2)" << 0.29;
        QTest::newRow("negativo") << "vz_pct(-1.45, 10)" << -0.15;
        // The double nearest to 2.675 is slightly below it, so rounding the binary value directly
        // would give 2,67.
        QTest::newRow("arred meio") << "vz_arred(2.675)" << 2.68;
        QTest::newRow("mult") << "vz_mult(1000, 0.333333)" << 333.33;
        // -999 stands for NULL, as the column of expected values is a double and cannot hold one.
        QTest::newRow("nulo") << "vz_pct(NULL, 2)" << -999.0;
    }
    void arredondamentoDoDinheiro() {
        QFETCH(QString, expr);
        QFETCH(double, esperado);
        TConsulta q(m_con.get(), "SELECT " + expr + " AS v");
        q.Open();
        if (esperado == -999.0) {
            QVERIFY(q.FieldByName("v").IsNull());
            return;
        }
        // Compared as money and not as doubles, so that a binary fraction cannot make equal
        // amounts differ.
        QCOMPARE(q.FieldByName("v").AsDinheiro(), Dinheiro::deReais(esperado));
    }

    void relogioDoServidorEFormatacao() {
        // A leap day close to midnight, so an error in the date or a shift between time zones
        // would change the day as well.
        m_srv->fixaRelogio(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        // Besides the clock, this checks that formatting a NULL gives NULL, and that norm() lowers
        // the case and drops the accents: "AÇÃO Évora" becomes "acao evora".
        TConsulta q(m_con.get(), "SELECT GETDATE() AS agora, formatarCPF('52998224725') AS cpf, "
                                 "formatarCPF(NULL) AS nulo, norm('AÇÃO Évora') AS n");
        q.Open();
        QCOMPARE(q.FieldByName("agora").AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
        QCOMPARE(q.FieldByName("cpf").AsString(), QString("529.982.247-25"));
        QVERIFY(q.FieldByName("nulo").IsNull());
        QCOMPARE(q.FieldByName("n").AsString(), QString("acao evora"));
        // The server is shared by all the tests, so the fixed clock must not outlive this one.
        m_srv->liberaRelogio();
    }

    void catalogoAtualResolveNomesSemBanco() {
        TConexaoBD c(m_srv.get());
        c.setServidor(pasta());
        // The name is given in lower case and must still find dbCorporativo. The insert below then
        // uses the table without a prefix.
        c.setDatabase("dbcorporativo");
        c.Open();
        c.Executar("INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (9, 'sem prefixo')");
        // Read back through m_con, whose current database is another one, with the full name: this
        // shows that the row went to dbCorporativo.
        TConsulta q(m_con.get(), "SELECT nmFantasia FROM dbCorporativo.tbgEmpresa WHERE idEmpresa = 9");
        q.Open();
        QCOMPARE(q.FieldByName("nmFantasia").AsString(), QString("sem prefixo"));
        TConexaoBD errado(m_srv.get());
        errado.setServidor(pasta());
        errado.setDatabase("dbOutro");
        // The opening is tried again only if the first message did not match; either
        // capitalisation of the text is accepted.
        QVERIFY(mensagemDe([&] { errado.Open(); }).contains("Login failed") ||
                mensagemDe([&] { errado.Open(); }).contains("login failed"));
    }
};

QTEST_GUILESS_MAIN(TstServidor)
#include "tst_servidor.moc"

// Block and lot registrations over the demo database: the area, the save checks in their order,
// the address cascade, a stored lot's own address, the procedures' rules.

#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "ModalTeste.h"
#include "ufrmCadLote.h"
#include "ufrmCadQuadra.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

// Drives the lot and block windows, and the stored procedures under them, against demo data set up
// anew for each test, and compares what is on screen with what is in the tables. Most lot tests
// start from novoLote, a form that would save as it stands, so a test can spoil one field and know
// what caused the refusal. A successful save takes GetOp to b, while a refused insert stays at i.
// The keys used, such as block 4 or street 7, belong to the demo rows, so changing those rows
// changes these tests.
class TstQuadraLote : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TConexaoBD &con() { return amb->dm().ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // Reads straight from the database, past the form, so a test sees what was stored and not what
    // the window still shows.
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }

    // A new lot with a valid address and sides, ready to be saved.
    std::unique_ptr<TfrmCadLote> novoLote() {
        auto f = std::make_unique<TfrmCadLote>();
        f->show();
        f->tbtIncluiClick();
        f->edtCdLote->setText("99");
        escolhe(f->cbQuadra, 4);
        // From here the order matters: the state fills the cities, the city the districts and the
        // district the streets. escolhe picks by key, not by position: cascata picks district 8
        // from a list of three entries.
        escolhe(f->cbUF, 25);
        escolhe(f->cbCidade, 1);
        escolhe(f->cbBairro, 4);
        escolhe(f->cbLogradouro, 6);
        // These sides give 231,00, the first row of area_data and the value gravaLoteNovo reads
        // back from mLote.
        f->edtMetrosLoteFrente->setValor(10);
        f->edtMetrosLoteFundo->setValor(12);
        f->edtMetrosLoteEsquerdo->setValor(20);
        f->edtMetrosLoteDireito->setValor(22);
        return f;
    }
    // Opens a stored lot from code, without the search button. The key is set before MontaQry, and
    // SetFields comes last because it needs the opened row.
    void abreLote(TfrmCadLote &f, int id) {
        f.cmbLocalizaPor->setCurrentIndex(0);
        f.ChaveID = id;
        f.MontaQry(true);
        f.QRY.Open();
        f.SetFields();
    }

private slots:
    void init() {
        // Runs before each data row too. quadraNovaSemReabrirOsLotes depends on that: its second
        // row expects block Z9, saved by the first, to be gone.
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
    }
    void cleanup() { amb.reset(); }

    // The expected texts are the mean of front and back times the mean of the two sides: (10 + 12)
    // / 2 × (20 + 22) / 2 = 11 × 21 = 231. Sides of zero give 10,25 × 0 = 0, and -5 with -7 gives
    // 10 × -6 = -60. A negative area is therefore shown while typing, and the sign is refused only
    // on saving.
    void area_data() {
        QTest::addColumn<QList<double>>("lados");
        QTest::addColumn<QString>("texto");
        QTest::newRow("10/12/20/22") << QList<double>{10, 12, 20, 22} << "231,00";
        QTest::newRow("laterais zero") << QList<double>{10.5, 10, 0, 0} << "0,00";
        QTest::newRow("negativos opostos") << QList<double>{10, 10, -5, -7} << "-60,00";
    }
    void area() {
        QFETCH(QList<double>, lados);
        QFETCH(QString, texto);
        TfrmCadLote f;
        f.show();
        // Same order as the numbers in lados: front, back, left, right.
        TFloatEdt *e[] = {f.edtMetrosLoteFrente, f.edtMetrosLoteFundo, f.edtMetrosLoteEsquerdo,
                          f.edtMetrosLoteDireito};
        for (int i = 0; i < 4; ++i)
            e[i]->setValor(lados[i]);
        QCOMPARE(f.edtMetrosLote->text(), texto);
        // Typed too, not only set by code.
        e[0]->clear();
        // QString::number writes 10.5 with a point, while the field is typed with a decimal comma.
        // The value is the one set before, so the area must come back to the same text.
        QTest::keyClicks(e[0], QString::number(lados[0]).replace('.', ','));
        QCOMPARE(f.edtMetrosLote->text(), texto);
    }

    void validacaoEmOrdem_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("código") << "codigo"
                                << "Informe o código do lote!"
                                << "edtCdLote";
        QTest::newRow("quadra") << "quadra"
                                << "Selecione uma quadra!"
                                << "cbQuadra";
        QTest::newRow("uf") << "uf"
                            << "Selecione uma UF!"
                            << "cbUF";
        QTest::newRow("cidade") << "cidade"
                                << "Selecione uma cidade!"
                                << "cbCidade";
        QTest::newRow("bairro") << "bairro"
                                << "Selecione um bairro!"
                                << "cbBairro";
        QTest::newRow("logradouro") << "logradouro"
                                    << "Selecione um logradouro!"
                                    << "cbLogradouro";
        QTest::newRow("frente antes das outras") << "frente"
                                                 << "A Metragem Frente Não pode Ser Negativa!"
                                                 << "edtMetrosLoteFrente";
        QTest::newRow("fundo") << "fundo"
                               << "A Metragem Fundo Não pode Ser Negativa!"
                               << "edtMetrosLoteFundo";
        QTest::newRow("esquerda com área positiva") << "laterais"
                                                    << "A Metragem Esquerda Não pode Ser Negativa!"
                                                    << "edtMetrosLoteEsquerdo";
        QTest::newRow("direita") << "direita"
                                 << "A Metragem Direita Não pode Ser Negativa!"
                                 << "edtMetrosLoteDireito";
    }
    // Spoils one part of a valid lot and checks that the save stops there: the message, the focus
    // on the field at fault, the form still inserting and no row added. The rows of the data
    // function follow the order of the checks.
    void validacaoEmOrdem() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        auto f = novoLote();
        // Without an active window focusWidget() may be null, and the focus check below would
        // dereference it.
        ativa(f.get());
        if (caso == "codigo")
            f->edtCdLote->setText("  ");
        if (caso == "quadra")
            escolhe(f->cbQuadra, 0);
        // Key 0 is the prompt entry. Clearing the state also empties the city, district and street
        // lists, so several checks would fail at once and the state's message must win. The same
        // goes for the city and the district with what hangs below them.
        if (caso == "uf")
            escolhe(f->cbUF, 0);
        if (caso == "cidade")
            escolhe(f->cbCidade, 0);
        if (caso == "bairro")
            escolhe(f->cbBairro, 0);
        if (caso == "logradouro")
            escolhe(f->cbLogradouro, 0);
        // Front and right are both negative, and only the front may be reported, which proves the
        // order of the two checks. The sides case does the same with left and right.
        if (caso == "frente") {
            f->edtMetrosLoteFrente->setValor(-1);
            f->edtMetrosLoteDireito->setValor(-1);
        }
        // One hundredth below zero, to show that the limit is zero itself and not a rounded value.
        if (caso == "fundo")
            f->edtMetrosLoteFundo->setValor(-0.01);
        if (caso == "laterais") {
            f->edtMetrosLoteEsquerdo->setValor(-5);
            f->edtMetrosLoteDireito->setValor(-7);
            QVERIFY(f->edtMetrosLote->Valor() != 0);
        }
        if (caso == "direita")
            f->edtMetrosLoteDireito->setValor(-1);
        const QVariant antes = volte("SELECT COUNT(*) FROM lote");
        f->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        QCOMPARE(f->GetOp(), TOperacao::i);
        QCOMPARE(volte("SELECT COUNT(*) FROM lote"), antes);
    }

    void gravaLoteNovo() {
        // Done before the form exists, so the streets it reads already include one without a CEP.
        amb->script("dbVarzelonte", "UPDATE logradouro SET cdCEP = NULL WHERE idLogradouro = 7");
        auto f = novoLote();
        f->edtMatricula->setText("  ");
        escolhe(f->cbLogradouro, 7); // a street without CEP
        // The hyphen and blanks are stripped first, because an empty CEP field may still show its
        // separator.
        QVERIFY(f->edtCdCEP->text().remove('-').trimmed().isEmpty());
        f->tbtGravaClick();
        QCOMPARE(f->GetOp(), TOperacao::b);
        TConsulta q(&con(), "SELECT * FROM lote WHERE cdLote = '99'");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("mLote").AsFloat(), 231.0);
        QCOMPARE(q.FieldByName("flVendido").AsInteger(), 0);
        // Empty text is stored as NULL, not as an empty string: the CEP the street lacks, and the
        // registry typed as two blanks.
        QVERIFY(q.FieldByName("cdCEP").IsNull());
        QVERIFY(q.FieldByName("cdMatricula").IsNull());
        QCOMPARE(q.FieldByName("idLogradouro").AsInteger(), 7);
        // After an insert the form holds the new row's key, so a later change or deletion acts on
        // this lot.
        QCOMPARE(f->ChaveID, q.FieldByName("idLote").AsInteger());
    }

    // No state: no cities; a state lists its own cities and empties what hangs below it.
    void cascata() {
        TfrmCadLote f;
        f.show();
        // A count of 1 means that only the prompt entry is there.
        QCOMPARE(f.cbCidade->count(), 1);
        QCOMPARE(f.cbBairro->count(), 1);
        QCOMPARE(f.cbLogradouro->count(), 1);
        escolhe(f.cbUF, 13);
        QCOMPARE(textos(f.cbCidade), (QStringList{"- CIDADE -", "Belo Horizonte"}));
        escolhe(f.cbUF, 25);
        QCOMPARE(f.cbCidade->count(), 6);
        QCOMPARE(f.cbBairro->count(), 1);
        escolhe(f.cbCidade, 3);
        QCOMPARE(textos(f.cbBairro), (QStringList{"- BAIRRO", "Centro", "Botujuru"}));
        QCOMPARE(f.cbLogradouro->count(), 1);
        escolhe(f.cbBairro, 8);
        QCOMPARE(textos(f.cbLogradouro), (QStringList{"- LOGRADOURO -", "Rua Marechal Deodoro"}));
        escolhe(f.cbLogradouro, 13);
        QCOMPARE(f.edtCdCEP->text(), QString("13230-010"));
        escolhe(f.cbLogradouro, 0);
        QVERIFY(f.edtCdCEP->text().remove('-').trimmed().isEmpty());
        // Choosing another city again leaves no street of the old one.
        escolhe(f.cbCidade, 1);
        // City 1 has been chosen but no district yet, so the street list is back to its prompt
        // alone.
        QCOMPARE(f.cbLogradouro->count(), 1);
    }

    // Whatever the lists were left filtered by, a stored lot shows its own address, and positioning
    // it from code reloads nothing else and leaves the CEP as stored.
    void loteGuardadoMostraSeuEndereco() {
        TfrmCadLote f;
        f.show();
        // Leaves the lists filtered by another state and city on purpose. Lot 5 is in SP, so its
        // city, district and street can be shown only if the lists are loaded again for its own
        // address.
        escolhe(f.cbUF, 16);
        escolhe(f.cbCidade, 7);
        abreLote(f, 5);
        QCOMPARE(f.cbUF->currentText(), QString("SP"));
        QCOMPARE(f.cbCidade->currentText(), QString("Várzea Paulista"));
        QCOMPARE(f.cbBairro->currentText(), QString("Residencial Varzelonte"));
        QCOMPARE(f.cbLogradouro->currentText(), QString("Rua dos Manacás"));
        QCOMPARE(f.edtCdCEP->text(), QString("13224-110"));
        QCOMPARE(f.edtMetrosLote->text(), QString("360,00"));
        QCOMPARE(f.cbQuadra->currentText(), QString("B"));

        // Saving it unchanged is accepted and keeps it sold.
        f.tbtAlteraClick();
        QCOMPARE(f.GetOp(), TOperacao::u);
        f.tbtGravaClick();
        QCOMPARE(f.GetOp(), TOperacao::b);
        // Two columns in one comparison: city 1, Várzea Paulista as shown above, and the sold flag
        // still 1.
        QCOMPARE(volte("SELECT idCidade || '/' || flVendido FROM lote WHERE idLote = 5").toString(),
                 QString("1/1"));
    }

    void listaEBusca() {
        TfrmCadLote f;
        f.show();
        QCOMPARE(f.QRY.RecordCount(), volte("SELECT COUNT(*) FROM lote").toInt());
        QCOMPARE(f.QRY.FieldByName("idLote").AsInteger(), 1);
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtTextoLocaliza->setText("c");
        f.btnLocalizaClick();
        QCOMPARE(f.QRY.RecordCount(), 2);
        f.cmbLocalizaPor->setCurrentIndex(0);
        // The quote must reach the query as part of the searched text. Joined raw into the SQL it
        // would break the statement, whereas here the search just finds nothing.
        f.EdtTextoLocaliza->setText("1'");
        f.btnLocalizaClick();
        QCOMPARE(f.QRY.RecordCount(), 0);
    }

    void quadras() {
        TfrmCadQuadra f;
        f.show();
        QCOMPARE(f.QRY.RecordCount(), 4);
        // Only 25 listed, by key, until a search.
        QString sql;
        // Adds Q00 to Q29 to the four demo blocks, 34 in all. The plain list stops at 25 and
        // starts at A, while the search for Q returns all 30, so the limit does not apply to a
        // search.
        for (int i = 0; i < 30; ++i)
            sql += QString("INSERT INTO quadra (cdQuadra) VALUES ('Q%1');").arg(i, 2, 10, QChar('0'));
        amb->script("dbVarzelonte", sql);
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        bool tratada = false;
        // The rows were inserted behind the form's back, so F5 is handed to the grid's key handler
        // to read the list again.
        f.dbgKeyDown(&f5, tratada);
        QCOMPARE(f.QRY.RecordCount(), 25);
        QCOMPARE(f.QRY.FieldByName("cdQuadra").AsString(), QString("A"));
        f.EdtTextoLocaliza->setText("Q");
        f.btnLocalizaClick();
        QCOMPARE(f.QRY.RecordCount(), 30);

        f.tbtIncluiClick();
        f.edtCdQuadra->setText(" ");
        f.tbtGravaClick();
        QCOMPARE(msgs().ultimo(), QString("Informe o código da quadra!"));
        f.edtCdQuadra->setText("E");
        f.tbtGravaClick();
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(f.edtCdQuadra->text(), QString("E"));
        QCOMPARE(volte("SELECT COUNT(*) FROM quadra WHERE cdQuadra = 'E'").toInt(), 1);

        f.tbtIncluiClick();
        f.edtCdQuadra->setText("a");
        f.tbtGravaClick(); // the code is taken (no case)
        QCOMPARE(msgs().ultimo(),
                 QString("Tentativa de Inserir falhou!\r\rJá existe uma quadra com o código 'a'."));
        f.tbtCancelaClick();
    }

    // Calls the procedures without the windows. @Retorno is 1 when the work was done and -1 when
    // it was refused, with the reason in Aviso.
    void procedimentos() {
        TProcedimento spd(&con(), "dbo.SPDquadra");
        spd.set("@idQuadra", 1).ExecProc();
        QCOMPARE(spd.get("@Retorno").toInt(), -1); // it has lots
        QCOMPARE(spd.Aviso(), QString("O registro está em uso (lotes)."));
        TProcedimento spdl(&con(), "dbo.SPDlote");
        spdl.set("@idLote", 1).ExecProc();
        QCOMPARE(spdl.get("@Retorno").toInt(), -1); // a contract names it
        QCOMPARE(spdl.Aviso(), QString("O registro está em uso (contratos)."));
        // The same object is used again on purpose, since its last call left a refusal in Aviso.
        // limpaValores clears the values before the next key is set.
        spdl.limpaValores();
        spdl.set("@idLote", 2).ExecProc();
        QCOMPARE(spdl.get("@Retorno").toInt(), 1);
        QCOMPARE(spdl.Aviso(), QString()); // an answer without a reason leaves none of the last one
        spdl.limpaValores();
        // Lot 2 was deleted by the call before, so the same key now gets the answer meant for a
        // row another user removed.
        spdl.set("@idLote", 2).ExecProc();
        QCOMPARE(spdl.get("@Retorno").toInt(), -1);
        QCOMPARE(spdl.Aviso(), QString("O registro não existe mais: outro usuário o excluiu."));

        // The update never touches the sold flag.
        TProcedimento spu(&con(), "dbo.SPUlote");
        // The area goes in as 360.004 and is read back as 360.0, so it is kept to two decimals.
        spu.set("@idLote", 1).set("@cdLote", "1").set("@idQuadra", 1).set("@mLote", 360.004);
        spu.set("@nrVersao", volte("SELECT nrVersao FROM lote WHERE idLote = 1"));
        spu.ExecProc();
        QCOMPARE(spu.get("@Retorno").toInt(), 1);
        QCOMPARE(volte("SELECT flVendido FROM lote WHERE idLote = 1").toInt(), 1);
        QCOMPARE(volte("SELECT mLote FROM lote WHERE idLote = 1").toDouble(), 360.0);
        // Two lots of one block cannot share a code.
        spu.set("@cdLote", "3");
        // The other values stay set from the first call. The version is read again because that
        // update may have changed it, and the refusal must be about the repeated code, not about a
        // stale row.
        spu.set("@nrVersao", volte("SELECT nrVersao FROM lote WHERE idLote = 1"));
        spu.ExecProc();
        QCOMPARE(spu.get("@Retorno").toInt(), -1);
        QCOMPARE(spu.Aviso(), QString("Já existe um lote com o código '3' na quadra A."));
        // A block deleted meanwhile is named, not a bare refusal.
        TProcedimento spi(&con(), "dbo.SPIlote");
        spi.set("@cdLote", "99").set("@idQuadra", 999).set("@mLote", 10);
        spi.ExecProc();
        QCOMPARE(spi.get("@Retorno").toInt(), -1);
        QCOMPARE(spi.Aviso(), QString("A quadra escolhida não existe mais: outro usuário a excluiu."));
    }

    // Tab walks the fields as they are laid out: the block, then the lot code, then the registry;
    // past what is only shown (the CEP, the area).
    void ordemDoTab() {
        TfrmCadLote f;
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.tbtIncluiClick();
        f.cbQuadra->setFocus();
        // The casts give the list a single element type, as the fields belong to different widget
        // classes.
        for (QWidget *proximo : {static_cast<QWidget *>(f.edtCdLote), static_cast<QWidget *>(f.edtMatricula),
                                 static_cast<QWidget *>(f.cbUF)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), proximo);
        }
        // From the house number, Tab must jump over the CEP to the front measure, and from the
        // right side over the area to the next field.
        f.edtNResidencia->setFocus();
        QTest::keyClick(f.edtNResidencia, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.edtMetrosLoteFrente);
        f.edtMetrosLoteDireito->setFocus();
        QTest::keyClick(f.edtMetrosLoteDireito, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.edtImovel);
    }

    // The CEP comes from the street and the area from the sides: on screen they read as shown
    // values, grey like the box around them, not white like the fields typed in.
    void cepEAreaSoMostrados() {
        auto f = novoLote();
        ativa(f.get());
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QVERIFY(!f->edtCdCEP->text().remove('-').trimmed().isEmpty());
        const QColor caixa = f->grpEndereco->palette().color(QPalette::Window);
        const QColor digitavel = f->edtNResidencia->palette().color(QPalette::Base);
        // If box and typed fields had the same colour, the pixel checks below would pass without
        // proving anything.
        QVERIFY(caixa != digitavel);
        for (QLineEdit *e : {f->edtCdCEP, static_cast<QLineEdit *>(f->edtMetrosLote)}) {
            // Right of the text in the CEP, left of it in the right-aligned area.
            const QImage img = e->grab().toImage();
            // Samples six pixels in from the edge away from the text, at mid height, so that a
            // glyph is not taken for the background.
            const int x = e == f->edtCdCEP ? img.width() - 6 : 6;
            QCOMPARE(img.pixelColor(x, img.height() / 2), caixa);
            QCOMPARE(e->focusPolicy(), Qt::NoFocus);
        }
        const QImage numero = f->edtNResidencia->grab().toImage();
        QCOMPARE(numero.pixelColor(numero.width() - 6, numero.height() / 2), digitavel);
    }

    // A block saved in the block window while the lot window is open is offered as soon as the
    // clerk comes back to the block combo (by Tab or with the mouse), the block chosen before kept.
    void quadraNovaSemReabrirOsLotes_data() {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("pelo teclado") << false;
        QTest::newRow("pelo mouse") << true;
    }
    void quadraNovaSemReabrirOsLotes() {
        QFETCH(bool, mouse);
        auto f = novoLote();
        ativa(f.get());
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        QCOMPARE(f->cbQuadra->currentData().toInt(), 4);
        QVERIFY(!textos(f->cbQuadra).contains(QString("Z9")));
        {
            // The block window lives only in this scope and is gone before the lot window is
            // activated again, as when a clerk closes it and goes back.
            TfrmCadQuadra q;
            q.show();
            q.tbtIncluiClick();
            q.edtCdQuadra->setText("Z9");
            q.tbtGravaClick();
        }
        const int z9 = volte("SELECT idQuadra FROM quadra WHERE cdQuadra = 'Z9'").toInt();
        QVERIFY(z9 > 0);
        ativa(f.get());
        if (mouse) {
            QTest::mouseClick(f->cbQuadra, Qt::LeftButton);
            // Checked while the popup is still open: the click itself must bring the new block,
            // not a later focus change.
            QVERIFY(textos(f->cbQuadra).contains(QString("Z9")));
            f->cbQuadra->hidePopup();
        } else {
            f->edtCdLote->setFocus();
            // Shift+Tab from the lot code leads back to the block, the reverse of the order
            // ordemDoTab checks.
            QTest::keyClick(f->edtCdLote, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), f->cbQuadra);
        }
        QVERIFY(textos(f->cbQuadra).contains(QString("Z9")));
        // The list was filled again, yet the choice made before must survive it: still key 4, not
        // the prompt or the new block.
        QCOMPARE(f->cbQuadra->currentData().toInt(), 4);
        escolhe(f->cbQuadra, z9);
        f->tbtGravaClick();
        // No message at all may have appeared since init. If one did, the last is printed as the
        // reason for the failure.
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(volte("SELECT idQuadra FROM lote WHERE cdLote = '99'").toInt(), z9);
    }
};

VZ_TEST_MAIN(TstQuadraLote)
#include "tst_quadralote.moc"

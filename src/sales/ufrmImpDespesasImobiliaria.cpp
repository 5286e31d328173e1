/*
 * Exports to an .xlsx workbook the paid invoices with expenses between two payment dates.
 * btnGerarClick checks the dates, MontaRelatorio fills qryRelatorio, MontaPlanilha turns its rows
 * into cells and Grava writes the result to the path chosen in the save dialog. qryRelatorio is
 * the state these steps share, so it has to be open before MontaPlanilha runs. The date edits are
 * read again for the period line and the file name, not only for the query.
 */
#include "ufrmImpDespesasImobiliaria.h"

#include "Aplicacao.h"
#include "Baixas.h"
#include "DialogosArquivo.h"
#include "Erros.h"
#include "Geral.h"
#include "PlanilhaExcel.h"
#include "uDM.h"

#include "PastaInicial.h"
#include <QDir>
#include <QFile>

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryFile>

#include <cstdio>

using namespace Qt::StringLiterals;

// The query is bound to DM's connection here, so DM must exist before the window is built.
TfrmImpDespesasImobiliaria::TfrmImpDespesasImobiliaria(QWidget *parent)
    : TfrmSimples(parent), qryRelatorio(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmImpDespesasImobiliaria"_s);
    setWindowTitle(u"Honorários Imobiliária"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    dtIni = TGeral::EditData(this, u"dtIni"_s);
    dtFim = TGeral::EditData(this, u"dtFim"_s);
    btnGerar = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), u"Gerar"_s, this);
    btnGerar->setObjectName(u"btnGerar"_s);

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Data Inicial"_s, this), 0, 0);
    lay->addWidget(new QLabel(u"Data Final"_s, this), 0, 1);
    lay->addWidget(dtIni, 1, 0);
    lay->addWidget(dtFim, 1, 1);
    lay->addWidget(btnGerar, 2, 1, Qt::AlignRight);
    lay->setRowStretch(3, 1);

    // The real dialog is the default; a replacement has to be assigned after construction.
    escolheArquivo = &TDialogosArquivoQt::executa;
    connect(btnGerar, &QPushButton::clicked, this, [this] { Guard([this] { btnGerarClick(); }); });
}

TfrmImpDespesasImobiliaria::~TfrmImpDespesasImobiliaria() = default;

// The period starts as the month to date by Geral->dtServidor: on 17/03/2024 the edits show
// 01/03/2024 and 17/03/2024. Each showing overwrites what was typed before.
void TfrmImpDespesasImobiliaria::FormShow() {
    TfrmSimples::FormShow();
    const QDate hoje = Geral->dtServidor.date();
    dtIni->setText(QDate(hoje.year(), hoje.month(), 1).toString(u"dd/MM/yyyy"_s));
    dtFim->setText(hoje.toString(u"dd/MM/yyyy"_s));
}

// Stops at the first refused date and puts the focus on it, so MontaRelatorio converts only texts
// that VerificaData accepted.
void TfrmImpDespesasImobiliaria::btnGerarClick() {
    if (!Geral->VerificaData(dtIni->text(), true)) {
        Geral->MSG_OK(u"Digite a data inicial!"_s);
        dtIni->setFocus();
        return;
    }
    if (!Geral->VerificaData(dtFim->text(), true)) {
        Geral->MSG_OK(u"Digite a data final!"_s);
        dtFim->setFocus();
        return;
    }
    MontaRelatorio();
    // Besides sparing the user an empty workbook, this protects the totals: with no rows their
    // range would run backwards, from H7 to H6.
    if (qryRelatorio.IsEmpty()) {
        Geral->MSG_OK(u"Ná Há dados para Gerar!"_s);
        return;
    }
    MontaExcel();
}

// Both joins are inner, so an invoice appears only with a contract of the bound type and a
// matching person for idUsuarioBaixa. The ORDER BY names F.dtVencimento, the stored column, and
// not the text alias of the same name.
void TfrmImpDespesasImobiliaria::MontaRelatorio() {
    qryRelatorio.Close();
    qryRelatorio.setSQL(
        u"SELECT F.cdParcela, %1 AS dtVencimento, %2 AS dtPago, F.idContrato, C.nmCliente, F.vlDespesas, "
        "F.cdReferencia, F.vlPago, U.nmPessoa "
        "FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato AND C.idTipoContrato = :idTipoContrato "
        "JOIN dbCorporativo.tbgPessoa U ON U.idPessoa = F.idUsuarioBaixa "
        // A stored "yyyy-MM-dd hh:mm:ss" before the bound next day: the whole end day is in.
        "WHERE F.flDeletado = 0 AND F.vlDespesas > 0 AND F.dtPago >= :inicio AND F.dtPago < :fim "
        "ORDER BY F.dtVencimento, F.idFatura"_s.arg(Baixas::dataTexto(u"F.dtVencimento"_s),
                                                    Baixas::dataTexto(u"F.dtPago"_s)));
    qryRelatorio.limpaParametros();
    qryRelatorio.setParam(u"idTipoContrato"_s, TipoContratoImobiliaria);
    qryRelatorio.setParam(u"inicio"_s, Geral->TextoParaData(dtIni->text()));
    // With 31/01/2024 typed, :fim becomes 01/02/2024, so a payment stored as 2024-01-31 18:00:00
    // is still listed.
    qryRelatorio.setParam(u"fim"_s, Geral->TextoParaData(dtFim->text()).addDays(1));
    Geral->AbreConexao(qryRelatorio);
}

// The dates are rewritten with hyphens because the slashes of the edits would act as folder
// separators in a path: 01/03/2024 to 17/03/2024 gives Honorarios_01-03-2024_17-03-2024.xlsx.
QString TfrmImpDespesasImobiliaria::ArquivoSugerido() const {
    auto nome = [this](const QLineEdit *e) {
        return Geral->TextoParaData(e->text()).toString(u"dd-MM-yyyy"_s);
    };
    return PastaInicial::arquivoSugerido(u"Honorarios_%1_%2.xlsx"_s.arg(nome(dtIni), nome(dtFim)));
}

// The caller owns the dialog. MontaExcel holds it as a temporary, which lives until escolheArquivo
// has returned.
std::unique_ptr<QFileDialog> TfrmImpDespesasImobiliaria::DialogoSalvar() {
    return TDialogosArquivoQt::dialogoSalvar(this, u"Salvar planilha"_s, ArquivoSugerido(),
                                             u"Pasta de trabalho do Excel (*.xlsx)"_s, u"xlsx"_s);
}

// Rows 1 and 2 hold the title and period, row 5 the coloured band, row 6 the column titles, the
// data starts at PrimeiraLinhaDados and the totals follow the last data row. Moving the titles
// means moving that constant as well.
void TfrmImpDespesasImobiliaria::MontaPlanilha(TPastaExcel &pasta) const {
    TPlanilhaExcel &pl = pasta.adicionaPlanilha(u"Despesas"_s);
    pl.setPapel(9); // A4
    pl.setFontePadrao(u"Tahoma"_s);
    pl.setAlinhamentoPadrao(AlinhamentoExcel::Esquerda);
    TCelulaExcel &titulo = pl.celula(1, 1);
    titulo.setValor(u"Relatório de Comissão"_s);
    titulo.estilo.tamanho = 14;
    titulo.estilo.negrito = true;
    TCelulaExcel &periodo = pl.celula(2, 1);
    periodo.setValor(u"Período: "_s + dtIni->text() + u" Até "_s + dtFim->text());
    periodo.estilo.tamanho = 8;
    periodo.estilo.negrito = true;
    periodo.estilo.italico = true;

    const quint32 corSistema = CorExcel::deQColor(Geral->CorSistema);
    for (int c = 1; c <= 9; ++c)
        Geral->AddCabecalhoExcel(5, c, c == 1 ? u" Detalhamento"_s : u" "_s, pl, CorExcel::clWhite,
                                 corSistema, false, 10, true, false);
    const QStringList titulos{u"Contrato"_s, u"Cliente"_s,   u"Referência"_s, u"Parcela"_s, u"Vencimento"_s,
                              u"vl. Pago"_s, u"Pagamento"_s, u"Honorários"_s, u"Usuário"_s};
    // The list counts from 0 and the sheet from 1, so titulos[0], "Contrato", lands in column 1.
    // The order has to match the column numbers used for the data rows below.
    for (int c = 0; c < titulos.size(); ++c)
        Geral->AddCabecalhoExcel(6, c + 1, titulos[c], pl, CorExcel::clBlack, CorExcel::clWhite, false, 10,
                                 true, false);

    int linha = PrimeiraLinhaDados;
    const auto &colunas = qryRelatorio.Campos();
    // Positions are looked up once, before the loop. indexOf gives -1 for an absent name, which is
    // no usable index, so each name must match a column or alias in the SELECT of MontaRelatorio.
    const auto col = [&colunas](const QString &nome) {
        return int(colunas.indexOf(nome)); // fields of this window's own query
    };
    const int cContrato = col(u"idContrato"_s), cCliente = col(u"nmCliente"_s), cRef = col(u"cdReferencia"_s),
              cParcela = col(u"cdParcela"_s), cVenc = col(u"dtVencimento"_s), cPago = col(u"vlPago"_s),
              cDtPago = col(u"dtPago"_s), cDesp = col(u"vlDespesas"_s), cPessoa = col(u"nmPessoa"_s);
    for (const auto &r : qryRelatorio.Linhas()) {
        const auto texto = [&r](int c) { return r.at(c).toString().trimmed(); };
        // A null amount is written as zero money, not as an empty cell.
        const auto dinheiro = [&r](int c) {
            return QVariant::fromValue(r.at(c).isNull() ? Dinheiro() : Dinheiro::deReais(r.at(c).toDouble()));
        };
        Geral->AddConteudoExcel(linha, 1, texto(cContrato), false, pl, true);
        Geral->AddConteudoExcel(linha, 2, texto(cCliente), false, pl, false);
        Geral->AddConteudoExcel(linha, 3, texto(cRef), false, pl, true);
        Geral->AddConteudoExcel(linha, 4, texto(cParcela), false, pl, false);
        Geral->AddConteudoExcel(linha, 5, texto(cVenc), false, pl, true);
        Geral->AddConteudoExcel(linha, 6, dinheiro(cPago), true, pl, false);
        Geral->AddConteudoExcel(linha, 7, texto(cDtPago), false, pl, true);
        // The totals formulas address this column by its letter, H; moving the fees elsewhere
        // means changing both formulas.
        Geral->AddConteudoExcel(linha, 8, dinheiro(cDesp), true, pl, false);
        Geral->AddConteudoExcel(linha, 9, texto(cPessoa), false, pl, false);
        ++linha;
    }

    // After the loop linha is already the row for the totals. Three invoices fill rows 7 to 9, so
    // linha is 10, ultima is 9 and the formulas cover H7:H9.
    const int ultima = linha - 1;
    Geral->AddRodapeExcel(linha, 1, u"TOTAIS"_s, false, false, pl, CorExcel::clWhite, corSistema);
    for (int c = 2; c <= 7; ++c)
        Geral->AddRodapeExcel(linha, c, u" "_s, false, false, pl, CorExcel::clWhite, corSistema);
    // The count stands under "Honorários" and the total under "Usuário", where users of the sheet look.
    Geral->AddRodapeExcel(linha, 8, u"=COUNT(H%1:H%2)"_s.arg(PrimeiraLinhaDados).arg(ultima), false, true, pl,
                          CorExcel::clWhite, corSistema);
    Geral->AddRodapeExcel(linha, 9, u"=SUM(H%1:H%2)"_s.arg(PrimeiraLinhaDados).arg(ultima), true, true, pl,
                          CorExcel::clWhite, corSistema);
}

// Throws when the temporary file can't be created or renamed; an existing workbook at caminho is
// replaced only by the final rename.
void TfrmImpDespesasImobiliaria::Grava(const TPastaExcel &pasta, const QString &caminho) const {
    const QFileInfo destino(caminho);
    // The temporary file sits in the destination's own folder because rename() can't move a file
    // from one file system to another.
    QTemporaryFile temporario(destino.absoluteDir().filePath(u".Honorarios_XXXXXX.xlsx"_s));
    if (!temporario.open())
        throw Exception(u"Não foi possível gravar a planilha em %1: %2"_s.arg(destino.absolutePath(),
                                                                              temporario.errorString()));
    // Closing releases the handle before salva writes to the same name; the file itself stays on
    // disk until temporario is destroyed.
    temporario.close();
    pasta.salva(temporario.fileName());
    // rename() replaces an existing file in one step: the user never sees a half-written workbook.
    if (std::rename(QFile::encodeName(temporario.fileName()).constData(),
                    QFile::encodeName(destino.absoluteFilePath()).constData()) != 0)
        throw Exception(u"Não foi possível gravar a planilha %1."_s.arg(destino.absoluteFilePath()));
    // The temporary name no longer exists after the rename, so there is nothing left to remove. On
    // an exception before this point auto-removal is still on and deletes the leftover.
    temporario.setAutoRemove(false);
}

// The workbook is complete in memory before the dialog opens, so cancelling leaves nothing on
// disk.
void TfrmImpDespesasImobiliaria::MontaExcel() {
    TPastaExcel pasta;
    MontaPlanilha(pasta);
    // The file the dialog asked about is the file written: nothing is added to the name after it.
    const QString caminho = escolheArquivo(*DialogoSalvar());
    if (caminho.isEmpty())
        return;
    Grava(pasta, caminho);
    // The workbook is already saved here; when the desktop can't open it, the user is told where
    // it is.
    if (!Geral->Servicos().so.urls->abreArquivo(caminho))
        Geral->MSG_OK(u"A planilha foi gravada em:\n%1"_s.arg(QDir::toNativeSeparators(caminho)));
}

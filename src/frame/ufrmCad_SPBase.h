#pragma once
// What the two stored-procedure registration bases share: the list and data pages, the grid over
// the list query, the search bar, the three procedures, the lookup mode and the nine virtual
// operations a registration fills in. Each base (TfrmCad_SP, TfrmCad_SPMestreDetalhe) keeps its own
// toolbar handlers and page rules; this class only holds the common machinery.

#include "Consulta.h"
#include "Geral.h"
#include "Procedimento.h"
#include "ufrmCad.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TModeloConsulta;

class TfrmCadSPBase : public TfrmCad {
    Q_OBJECT
public:
    explicit TfrmCadSPBase(QWidget *parent = nullptr);
    ~TfrmCadSPBase() override;

    // ---- Components
    TConsulta QRY;
    TModeloConsulta *DTS;
    TProcedimento SPI, SPU, SPD;
    QTabWidget *PGC;
    QWidget *tbsLista;
    QWidget *tbsDados;
    QTableView *dbg;
    QFrame *PNL;
    QLabel *lblLocalizaPor;
    QComboBox *cmbLocalizaPor;
    QLabel *lblTextoLocaliza;
    QLineEdit *EdtTextoLocaliza;
    QPushButton *BtnLocaliza;
    QFrame *pnlBaixo;
    QPushButton *btnOK;

    // ---- Fields
    int ChaveID = 0;
    bool Consulta = false;
    bool Secundaria = false;
    bool Detalhe = false;
    int TagInclui = 0;
    int TagAltera = 0;
    int TagExclui = 0;

    // ---- The virtual protocol a registration fills in
    virtual void MontaQry(bool PreencherCampos);
    virtual void RetornaDados();
    virtual void SetVisible();
    virtual void SetInsert();
    virtual void SetUpdate();
    virtual void SetDelete();
    virtual void SetKey();
    virtual void SetFields();
    virtual void Foco();
    // Writes what the insert procedure cannot take, after SetKey and in the insert's transaction:
    // an error here undoes the insert too.
    virtual void CompletaInclusao();

    // ---- Handlers
    virtual void FormCreate();
    virtual void tbsListaShow();
    virtual void tbsDadosShow() = 0;
    virtual void dbgDblClick() = 0;
    virtual void dbgKeyDown(QKeyEvent *tecla, bool &tratada);
    virtual void EdtTextoLocalizaKeyDown(QKeyEvent *tecla, bool &tratada);
    virtual void btnLocalizaClick();
    virtual bool PGCChanging(int novaPagina);
    virtual void btnOKClick();

    // The list query has a current row.
    bool TemRegistros() const { return QRY.Active() && !QRY.IsEmpty(); }
    // Where a lookup window is placed (screen coordinates of its dialog); none: the default.
    void setPosicaoModal(const QPoint &p) { m_posicaoModal = p; }

    // ---- Search conditions for MontaQry
    // `coluna` matches a bound pattern without regard to case or accents.
    static QString CondicaoBusca(const QString &coluna, const QString &parametro);
    // The same on a column that stores norm() of the text (large tables): no function per row, and
    // a prefix can use the column's NOCASE index. The pattern goes through Normalizado.
    static QString CondicaoBuscaNormalizada(const QString &colunaNormalizada, const QString &parametro);
    static QString Normalizado(const QString &padrao);
    // A text anywhere in such a column when it also has a trigram index (DialetoSQL::contemPorTrigramas):
    // the rows of CondicaoBuscaNormalizada with PadraoContem(texto), read through the index whenever the
    // text has the three characters a trigram needs. Sets `parametro` (and `parametro`Indice,
    // `parametro`Texto) on q.
    static QString CondicaoContemIndexada(TConsulta &q, const QString &chave,
                                          const QString &colunaNormalizada, const QString &tabelaTrigramas,
                                          const QString &texto, const QString &parametro);
    // Patterns in which the user's text is taken literally (a typed % or _ matches itself).
    // The longest search text that reaches SQL: a longer pattern only makes LIKE slow or fail.
    static constexpr int MaximoBusca = 200;
    static QString PadraoContem(const QString &texto);
    static QString PadraoInicio(const QString &texto);
    // " LIMIT n", or nothing while searching.
    QString Limite(int n) const;
    // The list is restricted to the record of ChaveID (inserting, updating, or asked for).
    bool FiltraPelaChave(bool PreencherCampos) const;

    // An edit with a button at its right end (read-only, grey); the action is the button. Disabled,
    // the button is drawn faded, so that one that does nothing never looks like it would.
    static QAction *BotaoDireito(QLineEdit *edit);
    // An edit that only shows what the window fills in (a street's city, a lot's CEP): read-only,
    // grey like the window around it and out of the Tab chain.
    static void SoExibe(QLineEdit *edit);
    // An edit whose typed text becomes upper case.
    static void Maiusculas(QLineEdit *edit);

    // Opens the registration T as a modal lookup over this window and returns the key the user
    // chose (0 when cancelled). Geral.Coringa is left empty in every case.
    template <class T> int AbreLocalizador() {
        std::unique_ptr<T> frm;
        const QPoint pos = mapToGlobal(QPoint(0, 0)) + QPoint(25, 25);
        int chave = 0;
        try {
            if (Geral->CriaFormSP(frm, true, Consulta, pos.x(), pos.y()) == ModalResult::mrOk)
                chave = Geral->Coringa.toInt();
        } catch (...) {
            Geral->Coringa.clear();
            throw;
        }
        frm.reset();
        Geral->Coringa.clear();
        return chave;
    }

protected:
    // Wide enough for every column of the grid, tall enough for about twenty rows.
    QSize TamanhoDesejado() const override;
    // Closes the list query, lets the subclass rebuild it, opens it and rebuilds the grid.
    void ReabreLista(bool PreencherCampos);
    // Grid columns applied, cursor on the first row.
    void posicionaNoInicio();
    // The steps of the show handler the two bases share, after their own permission rules.
    void MostraLista();
    void AplicaModoLocalizacao();
    // Shows a page from code: bypasses the change guard and runs the page's show handler (again
    // when the page is already the current one).
    void MostraPagina(QWidget *pagina);
    // Shows a page from code without running its show handler.
    void SelecionaPagina(QWidget *pagina);
    bool PaginaAtiva(QWidget *pagina) const;
    // Runs the insert or update procedure of the current state; errors are raised.
    // AlteradoPorOutro: the update was refused because the record was saved elsewhere (another
    // workstation, or another window of this session) after the list read it (the version column
    // nrVersao, which every registration's list selects). Nada: nothing to save, also an update
    // that changes no value.
    enum class TResultadoGravacao { Nada, Gravado, Recusado, AlteradoPorOutro };
    TResultadoGravacao ExecutaGravacao();
    TResultadoGravacao GravaNaTransacao(TProcedimento &sp, const std::function<void()> &preenche,
                                        const std::function<void()> &completa, const QString &recusa);
    // Runs the save and reports it. False when the window must stay as it is: an error was shown,
    // or the procedure refused (-1) and what was typed stays for another try.
    bool GravaOuMantem();
    // Start of a delete: "Nenhum registro selecionado!" without a current row, then the permission
    // check. True when the delete may go on.
    bool ComecaExclusao();
    // Asks, then runs the delete procedure. True when the row went; a refusal is shown; an error
    // cancels the edit and goes on to the global handler.
    bool ExcluiConfirmado();
    // Reloads the list after a save that has already succeeded; an error of the reload is
    // reported on its own and never undoes the save.
    void RecarregaAposGravar();
    // After AlteradoPorOutro (the transaction over): offers to read the record again into the form,
    // still editing; "Não" keeps what was typed.
    void OfereceRecarregar();
    // At "Alterar", before the form is filled: the record is read again as stored, so the edit starts
    // from every field as saved now (also by another window of this session). The list's first column
    // is the record's key. False, with the reason shown and the edit cancelled, when it is gone.
    bool LeRegistroGravado();
    // Once the form shows the record to be changed: what the update would send, so that a save with
    // nothing changed writes nothing.
    void GuardaValoresAoAbrir();
    static bool Recusou(TProcedimento &sp);

    void ConfiguraHostModal(QDialog &host) override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;

private:
    void ligaCursorDoGrid();
    // The update procedure's parameters as SetUpdate fills them now, the version left out.
    QVector<QVariant> valoresDaAlteracao();
    // The grid's current row is the list's row `linha`.
    void posicionaNaLinha(int linha);
    std::optional<QPoint> m_posicaoModal;
    QVariant m_versaoEnviada;
    std::optional<QVector<QVariant>> m_valoresAoAbrir;
    QString m_motivoVersao;
    bool m_mudandoPorCodigo = false;
};

#pragma once
// The master/detail registration window: the stored-procedure protocol of the registration base,
// with a data page split into sub-pages, first the record's own inputs (fixed pages), then pages
// that hang off a saved record (detail pages), whose tabs show only while no edit is in progress.

#include "ufrmCad_SPBase.h"

class TfrmCad_SPMestreDetalhe : public TfrmCadSPBase {
    Q_OBJECT
public:
    explicit TfrmCad_SPMestreDetalhe(QWidget *parent = nullptr);
    ~TfrmCad_SPMestreDetalhe() override;

    QTabWidget *pgcDados;
    QWidget *tbsPrincipal;
    // Pages of pgcDados with an index below this are fixed pages; the others are detail pages.
    int QtdAbasFixas = 1;

    void FormCreate() override;
    void FormShow() override;
    void SetVisible() override;
    void tbsDadosShow() override;
    void dbgDblClick() override;

    void tbtIncluiClick() override;
    void tbtAlteraClick() override;
    void tbtCancelaClick() override;
    void tbtGravaClick() override;
    void tbtExcluiClick() override;

    // Fixed pages enabled, detail tabs hidden.
    void LayoutEdicao();
    // Fixed pages read-only, detail tabs shown.
    void LayoutNavegacao();
    bool PaginaDetalheAtiva() const;
};

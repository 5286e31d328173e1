#pragma once
// The stored-procedure registration window: one kind of record kept through an insert, an update
// and a delete procedure, with a list page (grid and search) and a data page. A registration only
// fills in the virtual protocol; this base drives the toolbar, the pages, the search, the save and
// delete protocol and the lookup mode.

#include "ufrmCad_SPBase.h"

class TfrmCad_SP : public TfrmCadSPBase {
    Q_OBJECT
public:
    explicit TfrmCad_SP(QWidget *parent = nullptr);
    ~TfrmCad_SP() override;

    void FormShow() override;
    void tbsDadosShow() override;
    void dbgDblClick() override;

    void tbtIncluiClick() override;
    void tbtAlteraClick() override;
    void tbtCancelaClick() override;
    void tbtGravaClick() override;
    void tbtExcluiClick() override;
};

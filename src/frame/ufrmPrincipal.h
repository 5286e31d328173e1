#pragma once
// This program's main window: its menus and toolbar over the generic main window.

#include "ufrmPrincipalPai.h"

class TfrmPrincipal : public TfrmPrincipalPai {
    Q_OBJECT
public:
    explicit TfrmPrincipal(TDependencias dep, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;
};

extern TfrmPrincipal *frmPrincipal;

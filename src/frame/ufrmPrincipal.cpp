/*
 * Publishes the latest main window in a global pointer and clears it on destruction.
 */
#include "ufrmPrincipal.h"

TfrmPrincipal *frmPrincipal = nullptr;

TfrmPrincipal::TfrmPrincipal(TDependencias dep, QWidget *parent) : TfrmPrincipalPai(std::move(dep), parent) {
    frmPrincipal = this;
}

TfrmPrincipal::~TfrmPrincipal() {
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

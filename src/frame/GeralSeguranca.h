#pragma once
// Login verification, permissions, password change and window opening: one part of the shared
// object's helpers (TGeral derives from it).

#include "ufrmSimples.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <typeinfo>

using namespace Qt::StringLiterals;

class TGeral;
class QObject;
class QWidget;

class TGeralSeguranca {
public:
    virtual ~TGeralSeguranca() = default;

    // The permitted-code rule: Tag 0 is unguarded; any other code is permitted when it is in
    // Permissoes and not in Negacoes (whole-entry match of its decimal text).
    bool Permitido(int Tag) const;

    // Admits a user: every check, message and bookkeeping write of the login. `idFilial` is the
    // branch chosen in the login window; it becomes the user's current branch only once the typed
    // password matches (0 keeps the stored one).
    bool Fazer_Login(const QString &Login, const QString &Senha, int idFilial = 0);

    // The user's operation codes into Permissoes (Negacoes cleared).
    void SelecionaOperacoes();
    // Enables or disables the tagged menu items and named controls of one window.
    void DesabilitaOperacoes(QWidget *Form);
    void ListaVisibilidadeLoja();

    // The forced password change: true with the new password in `SenhaRetorno`.
    bool AlteraSenha(QString &SenhaRetorno);

    // Opens a window of exactly class T: an open child of that class is brought back to normal
    // size; otherwise a new one becomes a child of the main window, or runs modally (and is freed
    // when it closes). `frm` is the new window, untouched when one was reused, null after a
    // failed construction or a modal run.
    template <class T> void CriaForm(T *&frm, bool modal = false);
    template <class T> void CriaForm(bool modal = false) {
        T *frm = nullptr;
        CriaForm<T>(frm, modal);
    }

    // The Tag of a menu item, control or window (0 when it has none).
    static int TagDe(const QObject *o);
    static void setTag(QObject *o, int Tag);
    // The corporate user (idPessoa) whose login is `login` without regard to letter case, accented
    // letters included, and surrounding blanks (the login key of the user registration,
    // Formatacao::chaveLogin), the same on both servers; 0 when none is.
    int PessoaDoLogin(const QString &login);

protected:
    TGeral &geral();
    const TGeral &geral() const;

private:
    bool ReativaJanela(const std::type_info &classe);
    void MostraJanelaFilha(TfrmSimples *frm);
};

template <class T> void TGeralSeguranca::CriaForm(T *&frm, bool modal) {
    static_assert(std::is_base_of_v<TfrmSimples, T>, "CriaForm opens windows");
    if (ReativaJanela(typeid(T)))
        return;
    frm = nullptr;
    auto nova = std::make_unique<T>(); // a throwing constructor leaves no window and frm null
    if (modal) {
        nova->ShowModal();
        return;
    }
    frm = nova.get();
    MostraJanelaFilha(nova.release());
}

#pragma once
// Opening registration windows as lookups, and the record versions this session saved: one part of
// the shared object's helpers (TGeral derives from it).

#include <QHash>
#include <QString>

#include <memory>
#include <type_traits>

class TGeral;
class TfrmCadSPBase;
class TfrmCad_SPMestreDetalhe;

class TGeralCadastros {
public:
    virtual ~TGeralCadastros() = default;

    // Opens a registration window of class T in lookup mode (`Secundaria`), consultation-only when
    // `Consulta`, at screen position (Left, Top): modally (the modal result) or not (-1; `frm` keeps
    // the window). `frm` is null when the construction fails.
    template <class T> int CriaFormSP(std::unique_ptr<T> &frm, bool modal, bool Consulta, int Left, int Top) {
        static_assert(std::is_base_of_v<TfrmCadSPBase, T>, "CriaFormSP opens registration windows");
        frm.reset();
        frm = std::make_unique<T>();
        return AbreFormSP(*frm, modal, Consulta, Left, Top);
    }
    template <class T>
    int CriaFormSP_MestreDetalhe(std::unique_ptr<T> &frm, bool modal, bool Consulta, int Left, int Top) {
        static_assert(std::is_base_of_v<TfrmCad_SPMestreDetalhe, T>, "a master/detail registration");
        return CriaFormSP(frm, modal, Consulta, Left, Top);
    }

    // The version of a registration row this session's user wrote last (by the update procedure and
    // the record's key): a save refused by that version was overtaken in another window of this
    // session, not by another user.
    void GuardaVersaoGravada(const QString &procedimento, qint64 chave, qint64 versao);
    bool VersaoGravadaAqui(const QString &procedimento, qint64 chave, qint64 versao) const;

protected:
    TGeral &geral();
    const TGeral &geral() const;

private:
    int AbreFormSP(TfrmCadSPBase &frm, bool modal, bool Consulta, int Left, int Top);
    QString chaveVersao(const QString &procedimento, qint64 chave) const;

    QHash<QString, qint64> m_versoesGravadas;
};

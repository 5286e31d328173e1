#pragma once
// The refusal of a registration's save whose row was saved again after its window read it (the row's
// version moved): worded by the update procedure, and by the window when it knows who saved.

#include <QDateTime>
#include <QString>

using namespace Qt::StringLiterals;

namespace TextosBD {
// `porOutro`: another user saved it; otherwise this user did, in another window.
inline QString registroAlterado(const QDateTime &quando, bool porOutro) {
    const QString em = quando.isValid() ? u"em %1 às %2, "_s.arg(quando.toString(u"dd/MM/yyyy"_s),
                                                                 quando.toString(u"HH:mm"_s))
                                        : QString();
    return (porOutro ? u"Outro usuário alterou este registro "_s : u"Este registro foi alterado "_s) + em +
           u"depois que ele foi aberto nesta tela. Nada foi gravado."_s;
}
} // namespace TextosBD

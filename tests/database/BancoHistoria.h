#pragma once
// Databases as the old programs' own code left them (tests/database/fixtures/historia, made by
// scripts/refaz-historia from this repository's history): "v1", the histories of a company's
// clerks, one at a time and two workstations at once, made by the first program over its demo
// database on each server; "v7" (embedded server
// only), the same histories upgraded to version 7 by the release whose step 7 cut payments that
// other invoices' reversals named, and one reversal made by it afterwards. Each comes with what
// every day of its history really kept (recebido.txt) and what its reversals gave back
// (devolvido.txt).

#include "AmbientePG.h"
#include "Dinheiro.h"
#include "Erros.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

namespace BancoHistoria {

inline QString pasta(const QString &versao, bool postgresql) {
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    if (fonte.isEmpty())
        throw Exception(u"VZ_SOURCE_DIR não está definido: rode os testes pelo ctest."_s);
    return u"%1/tests/database/fixtures/historia/%2/%3/"_s.arg(fonte, versao,
                                                               postgresql ? u"postgresql"_s : u"embutido"_s);
}

inline QByteArray le(const QString &arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Arquivo de teste ausente: "_s + arquivo);
    return f.readAll();
}

// The embedded server's four files of `versao`, copied into the folder `servidor`.
inline void copiaEmbutido(const QString &versao, const QString &servidor) {
    QDir().mkpath(servidor);
    for (const QString &b : {u"dbMaster"_s, u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s}) {
        const QString destino = servidor + u"/"_s + b + u".db"_s;
        if (!QFile::copy(pasta(versao, false) + b + u".db"_s, destino) ||
            !QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner))
            throw Exception(u"Não foi possível copiar "_s + destino);
    }
}

// The PostgreSQL dump of `versao`, restored in the (empty) database of `pg`.
inline void restauraPG(const QString &versao, const TAmbientePG &pg) {
    pg.executa(pg.banco(), QString::fromUtf8(le(pasta(versao, true) + u"dump.sql"_s)));
}

// An amount for each day of the history, from one of the fixture's texts ("yyyy-MM-dd cents").
inline QMap<QDate, Dinheiro> porDia(const QString &versao, bool postgresql, const QString &arquivo) {
    QMap<QDate, Dinheiro> r;
    for (const QString &l :
         QString::fromUtf8(le(pasta(versao, postgresql) + arquivo)).split(u'\n', Qt::SkipEmptyParts)) {
        const QDate dia = QDate::fromString(l.section(u' ', 0, 0), Qt::ISODate);
        bool ok = false;
        const qint64 centavos = l.section(u' ', 1, 1).toLongLong(&ok);
        if (!dia.isValid() || !ok)
            throw Exception(u"Linha inválida em %1: %2"_s.arg(arquivo, l));
        r[dia] = Dinheiro::centavos(centavos);
    }
    return r;
}

// What each day of the history really kept: what was taken that day less what was given back of it.
inline QMap<QDate, Dinheiro> recebido(const QString &versao, bool postgresql) {
    return porDia(versao, postgresql, u"recebido.txt"_s);
}

// What the reversals of each day really gave back (a settlement two workstations undid at once, once).
inline QMap<QDate, Dinheiro> devolvido(const QString &versao, bool postgresql) {
    return porDia(versao, postgresql, u"devolvido.txt"_s);
}

} // namespace BancoHistoria

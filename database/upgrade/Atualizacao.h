#pragma once
// The upgrade itself, once for both servers: it reads the versions, holds the databases in one
// transaction, runs each step with its hooks and progress, and turns any failure into the
// administrator's message. Each server implements IServidorAtualizado (ServidorEmbutido.h,
// ServidorPG.h).

#include "Contador.h"
#include "Custo.h"
#include "Esquema.h"
#include "Formas.h"

namespace Esquema {

// A server's own failure (SQLite's code, PostgreSQL's SQLSTATE): the server says why in the
// administrator's words (IServidorAtualizado::causa).
class EFalhaServidor : public Exception {
public:
    using Exception::Exception;
};

class IServidorAtualizado {
public:
    virtual ~IServidorAtualizado() = default;
    virtual bool postgresql() const = 0;
    // Connects; false when there is nothing to upgrade there (the program's connection says why).
    virtual bool abre() = 0;
    // What the steps' hooks see.
    virtual IBanco &banco() = 0;
    // "o arquivo /srv/varzelonte/dbFolha.db", for the administrator.
    virtual QString nome(const QString &banco) const = 0;
    virtual TVersoes versoes() = 0;
    // Opens the transaction and takes what keeps other workstations out until its end; `onde` names
    // what it is doing.
    virtual void reserva(QString &onde) = 0;
    // What the steps will find before they run.
    virtual void preparaEtapas() {}
    // Unqualified names from here on are `banco`'s, for its step and hooks.
    virtual void usaBanco(const QString &banco) { Q_UNUSED(banco) }
    virtual TLinhas linhasDasTabelas() = 0;
    // The step's statements, each one's work told to `contador` when it is done.
    virtual void executaEtapa(const TPlano &plano, TContador &contador) = 0;
    // What follows the steps, up to `versao` recorded in every database; `onde` as in reserva.
    virtual void conclui(int versao, QString &onde) = 0;
    virtual void confirma() = 0;
    // Rolls back whatever is open; never throws.
    virtual void desfaz() = 0;
    // The failure in the administrator's words; empty when the server's text says nothing the
    // program recognises.
    virtual QString causa(const EFalhaServidor &e) = 0;
    virtual void fecha() = 0;
    // The state after a failure, read afresh when possible; `gravando` once the commit was sent,
    // `antes` the versions the upgrade found.
    virtual QString estadoAposFalha(bool gravando, const TVersoes &antes) = 0;
};

// Brings the server's databases to versaoDoPrograma(); see Esquema::atualiza.
bool atualizaServidor(IServidorAtualizado &servidor, IProgresso *progresso);

} // namespace Esquema

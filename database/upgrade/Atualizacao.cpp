/*
 * Decides twice whether there is work, once before any lock and again under the locks, and then
 * runs the planned steps, the conclusion and the commit in that order. Each plan pairs a step with
 * a database, and the hooks found for it run on either side of its statements. `onde` is filled in
 * as the work advances, so that the handlers can say where it stopped. A failure after the locks
 * were asked for is rolled back first and then thrown on; a false result means that this call
 * committed nothing.
 */
#include "Atualizacao.h"

#include "Mensagens.h"
#include "ServidorLocal.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

// Every database records `versao`. One whose shape tells it still has it recorded by an upgrade.
bool todasEm(const TVersoes &versoes, int versao) {
    // all_of is true for an empty list, so the first caller compares the size of `numeros` with
    // Bancos() before it asks.
    return versoes.formas.isEmpty() && std::all_of(versoes.numeros.cbegin(), versoes.numeros.cend(),
                                                   [versao](int v) { return v == versao; });
}

// The cause of a server's failure: the server's own words, or else its text after a Portuguese
// sentence that says what the program can tell.
QString causaDe(IServidorAtualizado &s, const EFalhaServidor &e, bool emEtapa, const TVersoes &versoes) {
    const QString causa = s.causa(e);
    if (!causa.isEmpty())
        return causa;
    // Only a failure inside a step can be put down to an odd shape; a failure while reading,
    // locking or committing gets the general sentence.
    const QString resposta = e.Message().simplified();
    return emEtapa && !formasSemVersao(versoes).isEmpty() ? causaDaForma(resposta)
                                                          : causaNaoIdentificada(resposta);
}

// What follows the state after a failure: how a shape that fits no version misleads the steps.
QString comFormas(const QString &estado, const TVersoes &versoes) {
    const QString formas = formasSemVersao(versoes);
    return formas.isEmpty() ? estado : estado + u"\n\n"_s + formas;
}

void executaPlano(IServidorAtualizado &s, IProgresso *progresso, const QList<TPlano> &planos, QString &onde) {
    TContador contador(progresso, TPlano::soma(planos));
    for (int i = 0; i < planos.size(); ++i) {
        const TPlano &pl = planos.at(i);
        // Set before usaBanco and the hooks, so that a failure in any of them is already reported
        // under this step.
        onde = u"etapa %1 de %2"_s.arg(pl.passo.nome, pl.banco);
        if (progresso)
            progresso->etapa(u"%1: etapa %2 (%3 de %4)"_s.arg(pl.banco, QFileInfo(pl.passo.nome).baseName())
                                 .arg(i + 1)
                                 .arg(planos.size()));
        // The hooks and the statements may use unqualified names, so the database is chosen before
        // the first of them runs.
        s.usaBanco(pl.banco);
        const TGancho *g = gancho(pl.passo.numero, pl.banco);
        if (g && g->antes) {
            // Conflicts found by the hook stop the upgrade before this step's statements. Earlier
            // steps have already run by then, and the caller's handlers undo them.
            const QStringList conflitos = g->antes(s.banco());
            if (!conflitos.isEmpty())
                throw paraOUsuario(mensagemConflitos(pl.passo.numero, pl.banco, conflitos));
        }
        s.executaEtapa(pl, contador);
        if (g && g->depois)
            g->depois(s.banco());
        // Counted for every plan, with or without a hook.
        contador.soma(pl.pesoGancho);
    }
}

} // namespace

bool atualizaServidor(IServidorAtualizado &s, IProgresso *progresso) {
    const int programa = versaoDoPrograma();
    // Declared outside the try because the handler needs it; it is still empty if the failure came
    // before the versions were read.
    TVersoes versoes;
    try {
        if (!s.abre())
            return false;
        versoes = s.versoes();
    } catch (const EFalhaServidor &e) {
        throw falhaAtualizacao(u"ao ler a versão dos bancos"_s, causaDe(s, e, false, versoes),
                               u"Nada foi alterado."_s);
    }
    if (versoes.numeros.size() != TServidorLocal::Bancos().size())
        return false; // not this program's database: the connection refuses it
    recusaMaisNovos(versoes.numeros);
    QStringList alheios;
    for (auto it = versoes.formas.cbegin(); it != versoes.formas.cend(); ++it)
        if (!it->doPrograma)
            alheios << s.nome(it.key());
    recusaAlheios(alheios);
    if (todasEm(versoes, programa))
        return false;

    QString onde;
    bool emEtapa = false;
    bool gravando = false;
    try {
        s.reserva(onde);
        // Another workstation may have upgraded while this one waited for the locks.
        versoes = s.versoes();
        // The versions were read again, so the refusal is repeated: the other workstation may run
        // a newer program than this one.
        recusaMaisNovos(versoes.numeros);
        if (todasEm(versoes, programa)) {
            // Nothing was written, but the transaction that reserva opened must end to let the
            // other workstations in.
            s.desfaz();
            return false;
        }
        if (progresso)
            progresso->informa(descreveVersoes(versoes, programa));
        s.preparaEtapas();
        const QList<TPlano> planos = planeja(s.postgresql(), versoes.numeros, s.linhasDasTabelas());
        emEtapa = true;
        executaPlano(s, progresso, planos, onde);
        emEtapa = false;
        s.conclui(programa, onde);
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        onde = u"ao gravá-la"_s;
        // Set just before the commit is sent: from here on a failure does not prove that nothing
        // was written, and estadoAposFalha is told so.
        gravando = true;
        s.confirma();
    } catch (const EOleException &) {
        s.desfaz();
        throw;
    } catch (const EFalhaServidor &e) {
        s.desfaz();
        // The cause is asked for before fecha and the state after it.
        const QString causa = causaDe(s, e, emEtapa, versoes);
        s.fecha();
        throw falhaAtualizacao(onde, causa, comFormas(s.estadoAposFalha(gravando, versoes), versoes));
    } catch (const Exception &e) {
        s.desfaz();
        throw falhaAtualizacao(onde, e.Message(), comFormas(estadoInalterado(versoes), versoes));
    }
    // The hooks' reports are shown only once the commit has succeeded, so none describes work that
    // was rolled back.
    if (progresso && !s.banco().relatos().isEmpty())
        progresso->resolvido(s.banco().relatos());
    return true;
}

} // namespace Esquema

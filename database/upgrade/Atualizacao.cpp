#include "Atualizacao.h"

#include "Mensagens.h"
#include "ServidorLocal.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

bool todasEm(const QMap<QString, int> &versoes, int versao) {
    return std::all_of(versoes.cbegin(), versoes.cend(), [versao](int v) { return v == versao; });
}

void executaPlano(IServidorAtualizado &s, IProgresso *progresso, const QList<TPlano> &planos, QString &onde) {
    TContador contador(progresso, TPlano::soma(planos));
    for (int i = 0; i < planos.size(); ++i) {
        const TPlano &pl = planos.at(i);
        onde = u"etapa %1 de %2"_s.arg(pl.passo.nome, pl.banco);
        if (progresso)
            progresso->etapa(u"%1: etapa %2 (%3 de %4)"_s.arg(pl.banco, QFileInfo(pl.passo.nome).baseName())
                                 .arg(i + 1)
                                 .arg(planos.size()));
        s.usaBanco(pl.banco);
        const TGancho *g = gancho(pl.passo.numero, pl.banco);
        if (g && g->antes) {
            const QStringList conflitos = g->antes(s.banco());
            if (!conflitos.isEmpty())
                throw paraOUsuario(mensagemConflitos(pl.passo.numero, pl.banco, conflitos));
        }
        s.executaEtapa(pl, contador);
        if (g && g->depois)
            g->depois(s.banco());
        contador.soma(pl.pesoGancho);
    }
}

} // namespace

bool atualizaServidor(IServidorAtualizado &s, IProgresso *progresso) {
    const int programa = versaoDoPrograma();
    QMap<QString, int> versoes;
    try {
        if (!s.abre())
            return false;
        versoes = s.versoes();
    } catch (const EFalhaServidor &e) {
        throw falhaAtualizacao(u"ao ler a versão dos bancos"_s, s.causa(e), u"Nada foi alterado."_s);
    }
    if (versoes.size() != TServidorLocal::Bancos().size())
        return false; // not this program's database: the connection refuses it
    recusaMaisNovos(versoes);
    if (todasEm(versoes, programa))
        return false;

    QString onde;
    bool gravando = false;
    try {
        s.reserva(onde);
        // Another workstation may have upgraded while this one waited for the locks.
        versoes = s.versoes();
        recusaMaisNovos(versoes);
        if (todasEm(versoes, programa)) {
            s.desfaz();
            return false;
        }
        if (progresso)
            progresso->informa(descreveVersoes(versoes, programa));
        s.preparaEtapas();
        executaPlano(s, progresso, planeja(s.postgresql(), versoes, s.linhasDasTabelas()), onde);
        s.conclui(programa, onde);
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        onde = u"ao gravá-la"_s;
        gravando = true;
        s.confirma();
    } catch (const EOleException &) {
        s.desfaz();
        throw;
    } catch (const EFalhaServidor &e) {
        s.desfaz();
        const QString causa = s.causa(e);
        s.fecha();
        throw falhaAtualizacao(onde, causa, s.estadoAposFalha(gravando, versoes));
    } catch (const Exception &e) {
        s.desfaz();
        throw falhaAtualizacao(onde, e.Message(), estadoInalterado(versoes));
    }
    return true;
}

} // namespace Esquema

// The contract finder's search for a text anywhere in the buyer's name, on 5,000 contracts with
// varied names and on ten times that, against what a careful engineer would write directly on the
// same trigram index: on the embedded server sqlite3 on the FTS5 table, on PostgreSQL (when VZ_PG_TESTE
// names a throwaway server) libpq with the LIKE the GIN index serves; both ask the index what the
// finder asks (DialetoSQL::palavrasComTrigramas) and keep the rows that hold the text. Twenty contracts carry
// a rare surname at every scale and the searches look for it, so the rows found stay the same while the table
// grows ten times: an indexed search grows little, a scan ten times. Rounds alternate between the two sides
// (Medicao::compara); each side prints min / median / max, each comparison the ratio of the medians, and each
// server the growth of the finder's median from 1x to 10x. Usage: bench_busca [scale...] (default "1 10").
// Last line: "ratio <largest ratio>".

#include "BaseBench.h"
#include "DialetoSQL.h"
#include "Fixtures.h"
#include "Formatacao.h"
#include "Geral.h"
#include "Medicao.h"
#include "ServidorLocal.h"
#include "uDM.h"
#include "ufrmLocalizaContrato.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ContratosPorEscala = 5000;
constexpr int Raros = 20;     // contracts with the rare surname, at every scale
constexpr int Repeticoes = 5; // each round runs every search this many times
constexpr int Rodadas = 21;

// What a clerk types: part of the rare surname, with blanks, in capitals with an accent.
const QStringList Buscas = {u"zanquet"_s, u"queta de m"_s, u"ZANQUÉTA"_s};

// Names of three parts from common Brazilian first names and surnames, then the rare ones.
QString programa(int contratos) {
    const QStringList nomes = {u"ANA"_s,       u"JOÃO"_s,     u"MARIA"_s,    u"JOSÉ"_s,      u"ANTÔNIO"_s,
                               u"FRANCISCA"_s, u"CARLOS"_s,   u"PAULO"_s,    u"LÚCIA"_s,     u"PEDRO"_s,
                               u"LUCAS"_s,     u"LUIZ"_s,     u"MARCOS"_s,   u"LUÍS"_s,      u"GABRIEL"_s,
                               u"RAFAEL"_s,    u"DANIEL"_s,   u"MARCELO"_s,  u"BRUNO"_s,     u"EDUARDO"_s,
                               u"FELIPE"_s,    u"RAIMUNDO"_s, u"RODRIGO"_s,  u"SEBASTIÃO"_s, u"ADRIANA"_s,
                               u"JULIANA"_s,   u"MÁRCIA"_s,   u"FERNANDA"_s, u"PATRÍCIA"_s,  u"ALINE"_s};
    const QStringList sobrenomes = {
        u"SILVA"_s,   u"SANTOS"_s,   u"OLIVEIRA"_s, u"SOUZA"_s,   u"RODRIGUES"_s,  u"FERREIRA"_s,
        u"ALVES"_s,   u"PEREIRA"_s,  u"LIMA"_s,     u"GOMES"_s,   u"COSTA"_s,      u"RIBEIRO"_s,
        u"MARTINS"_s, u"CARVALHO"_s, u"ALMEIDA"_s,  u"LOPES"_s,   u"SOARES"_s,     u"FERNANDES"_s,
        u"VIEIRA"_s,  u"BARBOSA"_s,  u"ROCHA"_s,    u"DIAS"_s,    u"NASCIMENTO"_s, u"ANDRADE"_s,
        u"MOREIRA"_s, u"NUNES"_s,    u"MARQUES"_s,  u"MACHADO"_s, u"MENDES"_s,     u"ARAÚJO"_s};
    auto valores = [](const QStringList &l) {
        QStringList v;
        for (int i = 0; i < l.size(); ++i)
            v << u"(%1, '%2')"_s.arg(i).arg(l.at(i));
        return v.join(u", "_s);
    };
    return uR"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1 + %4)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 FROM c;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1),
               p(k, nome) AS (VALUES %2),
               s(k, nome) AS (VALUES %3)
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
SELECT i, p.nome || ' ' || s1.nome || ' ' || s2.nome, CAST(10000000000 + i * 7919 AS TEXT), '2024-01-01', i, 10, 100,
       '2024-02-01', 1
FROM c JOIN p ON p.k = i % 30 JOIN s s1 ON s1.k = (i / 30) % 30 JOIN s s2 ON s2.k = (i / 900) % 30;
WITH RECURSIVE r(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM r WHERE k < %4),
               p(k, nome) AS (VALUES %2)
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
SELECT %1 + r.k, p.nome || CASE WHEN r.k % 2 = 0 THEN ' ZANQUETA DE MORAES' ELSE ' ZANQUÊTA DA SILVA' END,
       '99999999999', '2024-01-01', %1 + r.k, 10, 100, '2024-02-01', 1
FROM r JOIN p ON p.k = r.k % 30;
ANALYZE;
)"_s.arg(contratos)
        .arg(valores(nomes), valores(sobrenomes))
        .arg(Raros);
}

struct TLinha {
    int idContrato;
    QString nmCliente, cdCPF;
};

// What a careful engineer writes directly on the trigram index, on a connection of its own.
class IDireto {
public:
    virtual ~IDireto() = default;
    // The contracts whose name holds `texto`, by name.
    virtual void busca(const QString &texto, std::vector<TLinha> &linhas) = 0;
};

class TDireto : public IDireto {
public:
    explicit TDireto(const QString &pasta) {
        sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        const char *sql = "SELECT C.idContrato, C.nmCliente, C.cdCPF FROM contratoTrigrama T "
                          "JOIN contrato C ON C.idContrato = T.rowid WHERE contratoTrigrama MATCH ?1 AND "
                          "C.nmClienteBusca LIKE ?2 "
                          "ORDER BY C.nmCliente, C.idContrato";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
    }
    ~TDireto() override {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }
    void busca(const QString &texto, std::vector<TLinha> &linhas) override {
        linhas.clear();
        const QString normalizado = Formatacao::normaliza(texto);
        const QByteArray frase =
            DialetoSQL::frasesTrigramas(DialetoSQL::palavrasComTrigramas(normalizado)).toUtf8();
        const QByteArray padrao = (u"%"_s + normalizado + u"%"_s).toUtf8();
        sqlite3_reset(m_st);
        sqlite3_bind_text(m_st, 1, frase.constData(), int(frase.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 2, padrao.constData(), int(padrao.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(m_st) == SQLITE_ROW)
            linhas.push_back({sqlite3_column_int(m_st, 0), coluna(1), coluna(2)});
    }

private:
    QString coluna(int c) const {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)),
                                 sqlite3_column_bytes(m_st, c));
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
};

class TDiretoPG : public IDireto {
public:
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor) {
        m_pg.prepara("busca",
                     "SELECT idContrato, nmCliente, cdCPF FROM contrato WHERE nmClienteBusca LIKE $1 "
                     "AND strpos(nmClienteBusca, $2) > 0 ORDER BY nmCliente, idContrato");
    }
    void busca(const QString &texto, std::vector<TLinha> &linhas) override {
        linhas.clear();
        const QString normalizado = Formatacao::normaliza(texto);
        const QByteArray padrao =
            (u"%"_s + DialetoSQL::palavrasComTrigramas(normalizado).join(u'%') + u"%"_s).toUtf8();
        const QByteArray literal = normalizado.toUtf8();
        const char *valores[] = {padrao.constData(), literal.constData()};
        const BaseBench::TPG::Resultado r = m_pg.roda("busca", 2, valores);
        const PGresult *res = r.get();
        for (int l = 0, n = PQntuples(res); l < n; ++l)
            linhas.push_back({atoi(PQgetvalue(res, l, 0)), QString::fromUtf8(PQgetvalue(res, l, 1)),
                              QString::fromUtf8(PQgetvalue(res, l, 2))});
    }

private:
    BaseBench::TPG m_pg;
};

Medicao::TComparacao mede(int escala, bool postgresql, QTextStream &out) {
    const int contratos = ContratosPorEscala * escala;
    const std::unique_ptr<TAmbienteTeste> ambiente = BaseBench::ambiente(postgresql);
    TAmbienteTeste &amb = *ambiente;
    QElapsedTimer t;
    t.start();
    amb.script(u"dbVarzelonte"_s, programa(contratos));
    if (postgresql)
        BaseBench::TPG(amb.pasta()).exec("VACUUM (ANALYZE)");
    const QString servidor = postgresql ? u"PostgreSQL"_s : u"embutido"_s;
    out << servidor << ", escala " << escala << "x: " << contratos + Raros << " contratos, criada em "
        << t.elapsed() << " ms" << Qt::endl;

    TGeral &g = amb.criaGeral();
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        qFatal("%s", qPrintable(erro));

    TfrmLocalizaContrato localizador;
    localizador.cmbLocalizaPor->setCurrentIndex(1);
    std::unique_ptr<IDireto> diretoProprio;
    if (postgresql)
        diretoProprio = std::make_unique<TDiretoPG>(amb.pasta());
    else
        diretoProprio = std::make_unique<TDireto>(amb.pasta());
    IDireto &direto = *diretoProprio;
    std::vector<TLinha> linhas;

    // Each side counts the contracts it found; the two must agree in every round.
    qint64 achadosJanela = 0, achadosDireto = 0;
    const auto janela = [&] {
        achadosJanela = 0;
        for (int r = 0; r < Repeticoes; ++r)
            for (const QString &b : Buscas) {
                localizador.EdtLocaliza->setText(b);
                if (!localizador.Montaqry())
                    qFatal("busca recusada: %s", qPrintable(b));
                achadosJanela += localizador.qry.RecordCount();
            }
    };
    const auto diretoBusca = [&] {
        achadosDireto = 0;
        for (int r = 0; r < Repeticoes; ++r)
            for (const QString &b : Buscas) {
                direto.busca(b, linhas);
                achadosDireto += qint64(linhas.size());
            }
        if (achadosJanela != achadosDireto)
            qFatal("busca: %lld contratos contra %lld", achadosJanela, achadosDireto);
    };
    const Medicao::TComparacao c = Medicao::compara(Rodadas, janela, diretoBusca);
    out << "carga da máquina (1, 5, 15 min): " << Medicao::carga() << Qt::endl;
    Medicao::imprime(
        out,
        u"%1 %2x, localizador por nome (%3 buscas por rodada, %4 contratos achados)"_s.arg(servidor)
            .arg(escala)
            .arg(Repeticoes * Buscas.size())
            .arg(achadosJanela),
        c);
    return c;
}

} // namespace

int main(int argc, char *argv[]) {
    BaseBench::TProcesso processo(argc, argv);
    QTextStream &out = processo.out;
    const QList<bool> servidores = BaseBench::servidores(out);
    double maior = 0;
    // The finder's median by server and scale, for its growth.
    std::map<bool, std::map<int, double>> medianas;
    QStringList resumo;
    for (int e : BaseBench::escalas(argc, argv)) {
        for (bool postgresql : servidores) {
            const Medicao::TComparacao c = mede(e, postgresql, out);
            maior = std::max(maior, c.razao());
            medianas[postgresql][e] = c.programa.mediana();
            resumo << u"%1 %2x: razão %3"_s.arg(BaseBench::nomeNoResumo(postgresql))
                          .arg(e)
                          .arg(c.razao(), 0, 'f', 3);
        }
    }
    Medicao::imprimeResumo(out, u"resumo, razão das medianas, carga %1:"_s.arg(Medicao::carga()), resumo);
    for (const auto &[postgresql, porEscala] : medianas) {
        if (porEscala.size() < 2)
            continue;
        const auto menor = porEscala.begin(), maiorEscala = std::prev(porEscala.end());
        out << "crescimento do localizador de " << menor->first << "x a " << maiorEscala->first
            << "x (meta 2), " << (postgresql ? "PostgreSQL" : "embutido") << ": "
            << QString::number(maiorEscala->second / menor->second, 'f', 3) << Qt::endl;
    }
    Medicao::imprimeRazaoFinal(out, maior);
    return 0;
}

#include "DadosRelatorio.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "ExpressaoRelatorio.h"
#include "Memoria.h"

#include <QDate>
#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// ---- The compact form of a part in the temporary file
//
// The texts of the part once each, then every value as a tag and what it needs: a value equal to the
// one above it (a contract's fields on each of its rows) is its tag alone, an amount of whole cents a
// few bytes. Every type is kept as it was, Null included, so a page laid out again from the file is
// the page laid out from the query.

enum Marca : quint8 {
    Igual, // the value of the row above
    Invalido,
    Nulo, // a Null of the type that follows
    Inteiro,
    Longo,
    SemSinal,
    LongoSemSinal,
    Centavos, // a double holding whole cents
    Real,
    Texto, // a text of the part's table
    Falso,
    Verdadeiro,
    EmDinheiro,
    Data,
    Bytes,
};

class TLeitor {
public:
    explicit TLeitor(const QByteArray &b) : m_p(b.constData()), m_fim(b.constData() + b.size()) {}
    quint8 byte() {
        confere(1);
        return quint8(*m_p++);
    }
    quint64 natural() {
        quint64 v = 0;
        for (int desloca = 0; desloca < 64; desloca += 7) {
            const quint8 b = byte();
            v |= quint64(b & 0x7f) << desloca;
            if (!(b & 0x80))
                return v;
        }
        throw erro();
    }
    qint64 inteiro() {
        const quint64 v = natural();
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    const char *bytes(qsizetype n) {
        confere(n);
        const char *p = m_p;
        m_p += n;
        return p;
    }
    bool fim() const { return m_p == m_fim; }
    qsizetype resta() const { return m_fim - m_p; }
    static Exception erro() {
        return Exception(u"O arquivo temporário das linhas do relatório está danificado: feche a "
                         "visualização e abra o relatório de novo."_s);
    }

private:
    void confere(qsizetype n) const {
        if (n < 0 || m_fim - m_p < n)
            throw erro();
    }
    const char *m_p;
    const char *m_fim;
};

// Writes a part: each text once, found first by its data (a row's texts mostly share the data of the
// row above or of a few repeated ones), then by its content.
class TCodificador {
public:
    TCodificador(qsizetype linhas, int colunas) : m_antes(size_t(colunas)) {
        m_valores.reserve(size_t(linhas) * 48);
    }

    // False for a value of a type the file does not keep.
    bool linha(const QVariant *l) {
        for (size_t c = 0; c < m_antes.size(); ++c) {
            const QVariant &v = l[c];
            TAnterior &a = m_antes[c];
            // The same bytes are the same type and value: a contract's fields on each of its rows share
            // their texts.
            if (a.valor && std::memcmp(static_cast<const void *>(&v), static_cast<const void *>(a.valor),
                                       sizeof(QVariant)) == 0) {
                m_valores.push_back(Igual);
                a.valor = &v;
                continue;
            }
            const int tipo = v.typeId();
            const bool nulo = v.isNull();
            if (a.valor && a.tipo == tipo && a.nulo == nulo && (nulo || mesmoValor(v, *a.valor, tipo)))
                m_valores.push_back(Igual);
            else if (!valor(v, tipo, nulo))
                return false;
            a = {&v, tipo, nulo};
        }
        return true;
    }

    QByteArray bytes() const {
        std::vector<unsigned char> b;
        natural(b, m_textos.size());
        for (const QString &t : m_textos) {
            natural(b, quint64(t.size()));
            const auto *p = reinterpret_cast<const unsigned char *>(t.constData());
            b.insert(b.end(), p, p + t.size() * qsizetype(sizeof(QChar)));
        }
        QByteArray r(qsizetype(b.size() + m_valores.size()), Qt::Uninitialized);
        std::memcpy(r.data(), b.data(), b.size());
        std::memcpy(r.data() + b.size(), m_valores.data(), m_valores.size());
        return r;
    }

private:
    struct TAnterior {
        const QVariant *valor = nullptr;
        int tipo = 0;
        bool nulo = false;
    };

    static void natural(std::vector<unsigned char> &b, quint64 v) {
        while (v >= 0x80) {
            b.push_back(static_cast<unsigned char>(v | 0x80));
            v >>= 7;
        }
        b.push_back(static_cast<unsigned char>(v));
    }
    void natural(quint64 v) { natural(m_valores, v); }
    void inteiro(qint64 v) { natural((quint64(v) << 1) ^ quint64(v >> 63)); }

    // The same value, of a type the file keeps, as the one above it (the same bits: -0.0 is not 0.0).
    static bool mesmoValor(const QVariant &v, const QVariant &antes, int tipo) {
        switch (tipo) {
        case QMetaType::QString: {
            const QString &a = *static_cast<const QString *>(v.constData());
            const QString &b = *static_cast<const QString *>(antes.constData());
            return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return std::memcmp(v.constData(), antes.constData(), size_t(v.metaType().sizeOf())) == 0;
        default:
            return false;
        }
    }

    int indiceDoTexto(const QString &t) {
        const auto porDados = m_porDados.find(t.constData());
        if (porDados != m_porDados.end() && porDados->second.first == t.size())
            return porDados->second.second;
        auto porConteudo = m_porConteudo.constFind(t);
        if (porConteudo == m_porConteudo.cend()) {
            porConteudo = m_porConteudo.insert(t, int(m_textos.size()));
            m_textos.push_back(t);
        }
        m_porDados[t.constData()] = {t.size(), porConteudo.value()};
        return porConteudo.value();
    }

    bool valor(const QVariant &v, int tipo, bool nulo) {
        if (!v.isValid()) {
            m_valores.push_back(Invalido);
            return true;
        }
        if (nulo) {
            m_valores.push_back(Nulo);
            natural(quint64(tipo));
            return true;
        }
        switch (tipo) {
        case QMetaType::QString:
            m_valores.push_back(Texto);
            natural(quint64(indiceDoTexto(*static_cast<const QString *>(v.constData()))));
            return true;
        case QMetaType::LongLong:
            m_valores.push_back(Longo);
            inteiro(*static_cast<const qlonglong *>(v.constData()));
            return true;
        case QMetaType::Int:
            m_valores.push_back(Inteiro);
            inteiro(*static_cast<const int *>(v.constData()));
            return true;
        case QMetaType::UInt:
            m_valores.push_back(SemSinal);
            natural(*static_cast<const uint *>(v.constData()));
            return true;
        case QMetaType::ULongLong:
            m_valores.push_back(LongoSemSinal);
            natural(*static_cast<const qulonglong *>(v.constData()));
            return true;
        case QMetaType::Double: {
            const double d = *static_cast<const double *>(v.constData());
            if (std::isfinite(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
                const qint64 c = std::llround(d * 100.0);
                if (double(c) / 100.0 == d) {
                    m_valores.push_back(Centavos);
                    inteiro(c);
                    return true;
                }
            }
            m_valores.push_back(Real);
            const auto *p = static_cast<const unsigned char *>(v.constData());
            m_valores.insert(m_valores.end(), p, p + sizeof(double));
            return true;
        }
        case QMetaType::Bool:
            m_valores.push_back(v.toBool() ? Verdadeiro : Falso);
            return true;
        case QMetaType::QDate:
            m_valores.push_back(Data);
            inteiro(v.toDate().toJulianDay());
            return true;
        case QMetaType::QByteArray: {
            const QByteArray &d = *static_cast<const QByteArray *>(v.constData());
            m_valores.push_back(Bytes);
            natural(quint64(d.size()));
            m_valores.insert(m_valores.end(), d.constData(), d.constData() + d.size());
            return true;
        }
        default:
            if (v.metaType() == QMetaType::fromType<Dinheiro>()) {
                m_valores.push_back(EmDinheiro);
                inteiro(v.value<Dinheiro>().emCentavos());
                return true;
            }
            return false;
        }
    }

    std::vector<unsigned char> m_valores;
    std::vector<TAnterior> m_antes;
    std::vector<QString> m_textos;
    QHash<QString, int> m_porConteudo;
    std::unordered_map<const QChar *, std::pair<qsizetype, int>> m_porDados;
};

// A part (its rows' values one after the other) as the file keeps it; empty when one of its values
// cannot be kept there.
QByteArray codificaParte(const QVector<QVariant> &valores, int colunas) {
    const qsizetype linhas = colunas ? valores.size() / colunas : 0;
    TCodificador c(linhas, colunas);
    for (qsizetype r = 0; r < linhas; ++r)
        if (!c.linha(valores.constData() + r * colunas))
            return {};
    return c.bytes();
}

QVector<QVariant> decodificaParte(const QByteArray &b, int quantidade, int colunas) {
    TLeitor l(b);
    const quint64 quantosTextos = l.natural();
    if (quantosTextos > quint64(l.resta()))
        throw TLeitor::erro();
    QVector<QString> textos(static_cast<qsizetype>(quantosTextos));
    for (QString &t : textos) {
        const qsizetype n = qsizetype(l.natural());
        const char *b = l.bytes(n * qsizetype(sizeof(QChar)));
        t = QString(n, Qt::Uninitialized);
        std::memcpy(t.data(), b, size_t(n) * sizeof(QChar));
    }
    QVector<QVariant> valores(qsizetype(quantidade) * colunas);
    QVariant *v = valores.data();
    for (int r = 0; r < quantidade; ++r) {
        for (int c = 0; c < colunas; ++c, ++v) {
            switch (l.byte()) {
            case Igual:
                if (r == 0)
                    throw TLeitor::erro();
                *v = *(v - colunas);
                break;
            case Invalido:
                break;
            case Nulo: {
                const QMetaType tipo(int(l.natural()));
                if (!tipo.isValid())
                    throw TLeitor::erro();
                *v = QVariant(tipo);
                break;
            }
            case Inteiro:
                *v = QVariant(int(l.inteiro()));
                break;
            case Longo:
                *v = QVariant(qlonglong(l.inteiro()));
                break;
            case SemSinal:
                *v = QVariant(uint(l.natural()));
                break;
            case LongoSemSinal:
                *v = QVariant(qulonglong(l.natural()));
                break;
            case Centavos:
                *v = QVariant(double(l.inteiro()) / 100.0);
                break;
            case Real: {
                double d;
                std::memcpy(&d, l.bytes(sizeof(double)), sizeof(double));
                *v = QVariant(d);
                break;
            }
            case Texto: {
                const quint64 i = l.natural();
                if (i >= quint64(textos.size()))
                    throw TLeitor::erro();
                *v = QVariant(textos.at(qsizetype(i)));
                break;
            }
            case Falso:
                *v = QVariant(false);
                break;
            case Verdadeiro:
                *v = QVariant(true);
                break;
            case EmDinheiro:
                *v = QVariant::fromValue(Dinheiro::centavos(l.inteiro()));
                break;
            case Data:
                *v = QVariant(QDate::fromJulianDay(l.inteiro()));
                break;
            case Bytes: {
                const qsizetype n = qsizetype(l.natural());
                *v = QVariant(QByteArray(l.bytes(n), n));
                break;
            }
            default:
                throw TLeitor::erro();
            }
        }
    }
    if (!l.fim())
        throw TLeitor::erro();
    return valores;
}

} // namespace

// ---- The rows read, in parts

struct TDadosRelatorio::TLeitura {
    // A column's sum over some rows, kept so that the difference of two is the sum between them:
    // unsigned, so a total beyond 64 bits wraps instead of being undefined, and the difference is
    // still exact for any sum that fits.
    struct TAcumulado {
        quint64 inteiros = 0;   // whole numbers as they are
        quint64 centavos = 0;   // every value in cents
        qint64 naoInteiros = 0; // values that are not whole numbers
        qint64 invalidos = 0;   // values that are no number at all

        void soma(const QVariant &v) {
            if (v.isNull())
                return;
            const int t = v.typeId();
            if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt) {
                const quint64 n = quint64(v.toLongLong());
                inteiros += n;
                centavos += n * 100u;
                return;
            }
            ++naoInteiros;
            if (const auto d = dinheiroDe(v))
                centavos += quint64(d->emCentavos());
            else
                ++invalidos;
        }
        TAcumulado &operator+=(const TAcumulado &o) {
            inteiros += o.inteiros;
            centavos += o.centavos;
            naoInteiros += o.naoInteiros;
            invalidos += o.invalidos;
            return *this;
        }
        TAcumulado operator-(const TAcumulado &o) const {
            TAcumulado r = *this;
            r.inteiros -= o.inteiros;
            r.centavos -= o.centavos;
            r.naoInteiros -= o.naoInteiros;
            r.invalidos -= o.invalidos;
            return r;
        }
    };

    struct TParte {
        int inicio = 0, quantidade = 0;
        // The rows of a snapshot, given whole (they stay), or those of a part read from a source, the
        // values of each row one after the other: one block per part, so a part that leaves memory
        // frees one block instead of a row at a time. Neither while the part is only in the file.
        std::shared_ptr<const QVector<QVector<QVariant>>> linhas;
        std::shared_ptr<const QVector<QVariant>> valores;
        qint64 noArquivo = -1; // where its bytes start; -1: not written yet
        qint64 bytes = 0;
        bool fica = false; // holds a value the file cannot keep: stays in memory
        quint64 uso = 0;
    };

    int colunas = 0;
    std::vector<TParte> partes;
    std::shared_ptr<IFonteRelatorio> fonte; // none once every row is read
    int total = 0;
    int emMemoria = 0;
    int limite = LinhasEmMemoria;
    quint64 relogio = 0;
    int ultima = 0;              // the part found last: rows are mostly read in order
    std::vector<int> carregadas; // the parts in memory
    std::unique_ptr<QTemporaryFile> arquivo;
    qint64 fimDoArquivo = 0;
    QHash<int, std::vector<TAcumulado>> somas; // per column summed: the sum before each part, then of all

    int parteDe(int linha) {
        if (linha < 0 || linha >= total)
            throw Exception(
                u"O relatório pediu a linha %1 de um conjunto de %2 linhas."_s.arg(linha).arg(total));
        const TParte &u = partes[size_t(ultima)];
        if (linha >= u.inicio && linha < u.inicio + u.quantidade)
            return ultima;
        const auto it = std::upper_bound(partes.begin(), partes.end(), linha,
                                         [](int l, const TParte &p) { return l < p.inicio; });
        ultima = int(it - partes.begin()) - 1;
        return ultima;
    }

    // The values of row `linha` of part `p`, brought back from the file when needed; they stay valid
    // until another part is asked for.
    const QVariant *linhaDa(int p, int linha) {
        TParte &parte = partes[size_t(p)];
        parte.uso = ++relogio;
        if (!parte.linhas && !parte.valores) {
            QByteArray b(parte.bytes, Qt::Uninitialized);
            if (!arquivo->seek(parte.noArquivo) || arquivo->read(b.data(), b.size()) != b.size())
                throw Exception(u"Não foi possível ler as linhas do relatório guardadas no arquivo "
                                "temporário: %1"_s.arg(arquivo->errorString()));
            parte.valores =
                std::make_shared<const QVector<QVariant>>(decodificaParte(b, parte.quantidade, colunas));
            carregadas.push_back(p);
            emMemoria += parte.quantidade;
            libera();
        }
        const TParte &q = partes[size_t(p)];
        return q.valores ? q.valores->constData() + qsizetype(linha - q.inicio) * colunas
                         : q.linhas->at(linha - q.inicio).constData();
    }

    void acrescenta(TParte p) {
        if (p.quantidade == 0)
            return;
        p.inicio = total;
        p.uso = ++relogio;
        partes.push_back(std::move(p));
        const int novo = int(partes.size()) - 1;
        for (auto it = somas.begin(); it != somas.end(); ++it) {
            TAcumulado a = it.value().back();
            a += somaLinhas(novo, total, total + partes.back().quantidade, it.key());
            it.value().push_back(a);
        }
        total += partes.back().quantidade;
        emMemoria += partes.back().quantidade;
        carregadas.push_back(novo);
        libera();
    }

    // Parts read from the source leave memory, least recently read first, until the rows left fit the
    // limit; the two read last stay (a row and the one before it may be in different parts).
    void libera() {
        while (emMemoria > limite && carregadas.size() > 2) {
            std::vector<int> ordem = carregadas;
            std::sort(ordem.begin(), ordem.end(),
                      [this](int a, int b) { return partes[size_t(a)].uso < partes[size_t(b)].uso; });
            ordem.resize(ordem.size() - 2);
            const auto vitima = std::find_if(ordem.begin(), ordem.end(), [this](int p) {
                return partes[size_t(p)].valores && !partes[size_t(p)].fica;
            });
            if (vitima == ordem.end())
                return;
            TParte &parte = partes[size_t(*vitima)];
            if (parte.noArquivo < 0 && !grava(parte))
                continue;
            parte.valores.reset();
            emMemoria -= parte.quantidade;
            carregadas.erase(std::find(carregadas.begin(), carregadas.end(), *vitima));
        }
    }

    // False when the part holds a value the file cannot keep (it stays in memory).
    bool grava(TParte &parte) {
        const QByteArray b = codificaParte(*parte.valores, colunas);
        if (b.isEmpty()) {
            parte.fica = true;
            return false;
        }
        if (!arquivo) {
            arquivo = std::make_unique<QTemporaryFile>(QDir::tempPath() + u"/varzelonte-relatorio-XXXXXX"_s);
            if (!arquivo->open())
                throw Exception(u"Não foi possível criar o arquivo temporário do relatório em %1: %2"_s.arg(
                    QDir::toNativeSeparators(QDir::tempPath()), arquivo->errorString()));
            // The rows hold clients' data: the file has no name from now on, and goes with the
            // report even if the program does not end normally.
            QFile::remove(arquivo->fileName());
        }
        if (!arquivo->seek(fimDoArquivo) || arquivo->write(b) != b.size())
            throw Exception(
                u"Não foi possível guardar as linhas do relatório no arquivo temporário (%1): "
                "libere espaço no disco e abra o relatório de novo."_s.arg(arquivo->errorString()));
        parte.noArquivo = fimDoArquivo;
        parte.bytes = b.size();
        fimDoArquivo += b.size();
        return true;
    }

    // The sums of column `c` before each part and of all, made now for the rows already read.
    const std::vector<TAcumulado> &somasDe(int c) {
        auto it = somas.find(c);
        if (it != somas.end())
            return it.value();
        std::vector<TAcumulado> s{TAcumulado()};
        s.reserve(partes.size() + 1);
        for (size_t p = 0; p < partes.size(); ++p) {
            const TParte &parte = partes[p];
            s.push_back(s.back());
            s.back() += somaLinhas(int(p), parte.inicio, parte.inicio + parte.quantidade, c);
        }
        return somas.insert(c, std::move(s)).value();
    }

    // Rows [inicio, fim) of part `p`, one by one.
    TAcumulado somaLinhas(int p, int inicio, int fim, int c) {
        TAcumulado a;
        if (inicio >= fim)
            return a;
        const QVariant *v = linhaDa(p, inicio) + c;
        const qsizetype passo = partes[size_t(p)].valores ? colunas : 0;
        for (int r = inicio; r < fim; ++r) {
            if (!passo)
                v = linhaDa(p, r) + c; // a snapshot: rows apart
            a.soma(*v);
            v += passo;
        }
        return a;
    }
};

TDadosRelatorio::TDadosRelatorio() : m_leitura(std::make_shared<TLeitura>()) {}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas)
    : TDadosRelatorio(campos) {
    for (const QVector<QVariant> &l : linhas)
        if (l.size() != m_campos.size())
            throw Exception(
                u"Linha com %1 valores para %2 campos no conjunto de dados do relatório."_s.arg(l.size()).arg(
                    m_campos.size()));
    TLeitura::TParte p;
    p.quantidade = int(linhas.size());
    p.linhas = std::make_shared<const QVector<QVector<QVariant>>>(std::move(linhas));
    m_leitura->acrescenta(std::move(p));
}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, std::shared_ptr<IFonteRelatorio> fonte)
    : TDadosRelatorio(campos) {
    m_leitura->fonte = std::move(fonte);
    leParte();
}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos)
    : m_campos(campos), m_leitura(std::make_shared<TLeitura>()) {
    for (int i = 0; i < m_campos.size(); ++i) {
        m_indice.insert(m_campos.at(i).toLower(), i);
        m_exato.insert(m_campos.at(i), i);
    }
    m_leitura->colunas = int(m_campos.size());
}

TDadosRelatorio TDadosRelatorio::deConsulta(const TConsulta &consulta) {
    return TDadosRelatorio(consulta.Campos(), consulta.Linhas());
}

int TDadosRelatorio::quantidade() const {
    return m_leitura->total;
}

bool TDadosRelatorio::completo() const {
    return !m_leitura->fonte;
}

bool TDadosRelatorio::temLinha(int linha) const {
    while (linha >= quantidade() && !completo())
        leParte();
    return linha >= 0 && linha < quantidade();
}

void TDadosRelatorio::leParte() const {
    Memoria::confereFolga();
    TLeitura &l = *m_leitura;
    auto valores = std::make_shared<QVector<QVariant>>();
    const bool mais = l.fonte->proxima(*valores);
    const qsizetype colunas = m_campos.size();
    if (colunas == 0 ? !valores->isEmpty() : valores->size() % colunas != 0)
        throw Exception(u"Parte com %1 valores para linhas de %2 campos no conjunto de dados do relatório."_s
                            .arg(valores->size())
                            .arg(colunas));
    if (!mais)
        l.fonte.reset();
    TLeitura::TParte p;
    p.quantidade = colunas ? int(valores->size() / colunas) : 0;
    p.valores = std::move(valores);
    l.acrescenta(std::move(p));
}

void TDadosRelatorio::completa() const {
    while (!completo())
        leParte();
}

int TDadosRelatorio::quantidadeEstimada() const {
    if (completo())
        return quantidade();
    const double lido = m_leitura->fonte->lido();
    return lido > 0 ? std::max(quantidade(), int(quantidade() / std::min(1.0, lido))) : quantidade();
}

QVariant TDadosRelatorio::valor(int linha, int coluna) const {
    TLeitura &l = *m_leitura;
    return l.linhaDa(l.parteDe(linha), linha)[coluna];
}

QVector<QVariant> TDadosRelatorio::linha(int linha) const {
    TLeitura &l = *m_leitura;
    const int p = l.parteDe(linha);
    if (const auto &linhas = l.partes[size_t(p)].linhas)
        return linhas->at(linha - l.partes[size_t(p)].inicio);
    const QVariant *v = l.linhaDa(p, linha);
    return QVector<QVariant>(v, v + l.colunas);
}

QVector<QVector<QVariant>> TDadosRelatorio::linhas() const {
    TLeitura &l = *m_leitura;
    if (l.partes.size() == 1 && l.partes.front().linhas)
        return *l.partes.front().linhas;
    QVector<QVector<QVariant>> r;
    r.reserve(l.total);
    for (int i = 0; i < l.total; ++i)
        r.append(linha(i));
    return r;
}

QVariant TDadosRelatorio::soma(int coluna, int inicio, int fim, const QString &nome) const {
    TLeitura &l = *m_leitura;
    TLeitura::TAcumulado a;
    if (inicio < fim) {
        const int pi = l.parteDe(inicio), pf = l.parteDe(fim - 1);
        if (pi == pf) {
            a = l.somaLinhas(pi, inicio, fim, coluna);
        } else {
            const std::vector<TLeitura::TAcumulado> &s = l.somasDe(coluna);
            const TLeitura::TParte &primeira = l.partes[size_t(pi)];
            a = l.somaLinhas(pi, inicio, primeira.inicio + primeira.quantidade, coluna);
            a += s[size_t(pf)] - s[size_t(pi) + 1];
            a += l.somaLinhas(pf, l.partes[size_t(pf)].inicio, fim, coluna);
        }
    }
    if (a.invalidos > 0)
        for (int r = inicio; r < fim; ++r) {
            const QVariant v = valor(r, coluna);
            TLeitura::TAcumulado um;
            um.soma(v);
            if (um.invalidos)
                throw Exception(u"Valor não numérico \"%1\" somado no campo \"%2\" do relatório."_s.arg(
                    v.toString(), nome));
        }
    if (a.naoInteiros == 0)
        return QVariant(qint64(a.inteiros));
    return QVariant::fromValue(Dinheiro::centavos(qint64(a.centavos)));
}

int TDadosRelatorio::linhasEmMemoria() const {
    return m_leitura->emMemoria;
}

void TDadosRelatorio::setLinhasEmMemoria(int linhas) {
    m_leitura->limite = std::max(0, linhas);
    m_leitura->libera();
}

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

void escreveNatural(QByteArray &b, quint64 v) {
    while (v >= 0x80) {
        b.append(char(v | 0x80));
        v >>= 7;
    }
    b.append(char(v));
}

void escreveInteiro(QByteArray &b, qint64 v) {
    escreveNatural(b, (quint64(v) << 1) ^ quint64(v >> 63));
}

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

// Whether the file keeps `v` as the value above it, `antes`, without a difference a page could show.
bool igual(const QVariant &v, const QVariant &antes) {
    if (v.metaType() != antes.metaType() || v.isNull() != antes.isNull())
        return false;
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData()) ==
               *static_cast<const QString *>(antes.constData());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: // the same bits: -0.0 is not 0.0
        return std::memcmp(v.constData(), antes.constData(), v.metaType().sizeOf()) == 0;
    default:
        return false;
    }
}

// Appends one value; false for a type the file does not keep.
bool codifica(QByteArray &b, const QVariant &v, QHash<QString, int> &textos) {
    if (!v.isValid()) {
        b.append(char(Invalido));
        return true;
    }
    if (v.isNull()) {
        b.append(char(Nulo));
        escreveNatural(b, quint64(v.typeId()));
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &t = *static_cast<const QString *>(v.constData());
        auto it = textos.constFind(t);
        if (it == textos.cend())
            it = textos.insert(t, int(textos.size()));
        b.append(char(Texto));
        escreveNatural(b, quint64(it.value()));
        return true;
    }
    case QMetaType::LongLong:
        b.append(char(Longo));
        escreveInteiro(b, v.toLongLong());
        return true;
    case QMetaType::Int:
        b.append(char(Inteiro));
        escreveInteiro(b, v.toInt());
        return true;
    case QMetaType::UInt:
        b.append(char(SemSinal));
        escreveNatural(b, v.toUInt());
        return true;
    case QMetaType::ULongLong:
        b.append(char(LongoSemSinal));
        escreveNatural(b, v.toULongLong());
        return true;
    case QMetaType::Double: {
        const double d = *static_cast<const double *>(v.constData());
        if (std::isfinite(d) && std::fabs(d) < 1e15 && !(d == 0 && std::signbit(d))) {
            const qint64 c = std::llround(d * 100.0);
            if (double(c) / 100.0 == d) {
                b.append(char(Centavos));
                escreveInteiro(b, c);
                return true;
            }
        }
        b.append(char(Real));
        b.append(static_cast<const char *>(v.constData()), sizeof(double));
        return true;
    }
    case QMetaType::Bool:
        b.append(char(v.toBool() ? Verdadeiro : Falso));
        return true;
    case QMetaType::QDate:
        b.append(char(Data));
        escreveInteiro(b, v.toDate().toJulianDay());
        return true;
    case QMetaType::QByteArray: {
        const QByteArray &d = *static_cast<const QByteArray *>(v.constData());
        b.append(char(Bytes));
        escreveNatural(b, quint64(d.size()));
        b.append(d);
        return true;
    }
    default:
        if (v.metaType() == QMetaType::fromType<Dinheiro>()) {
            b.append(char(EmDinheiro));
            escreveInteiro(b, v.value<Dinheiro>().emCentavos());
            return true;
        }
        return false;
    }
}

// A part as the file keeps it; empty when one of its values cannot be kept there.
QByteArray codificaParte(const QVector<QVector<QVariant>> &linhas) {
    QHash<QString, int> textos;
    QByteArray valores;
    valores.reserve(linhas.size() * 64);
    const QVector<QVariant> *antes = nullptr;
    for (const QVector<QVariant> &l : linhas) {
        for (qsizetype c = 0; c < l.size(); ++c) {
            if (antes && igual(l.at(c), antes->at(c)))
                valores.append(char(Igual));
            else if (!codifica(valores, l.at(c), textos))
                return {};
        }
        antes = &l;
    }
    std::vector<const QString *> ordem(size_t(textos.size()));
    for (auto it = textos.cbegin(); it != textos.cend(); ++it)
        ordem[size_t(it.value())] = &it.key();
    QByteArray b;
    escreveNatural(b, quint64(ordem.size()));
    for (const QString *t : ordem) {
        escreveNatural(b, quint64(t->size()));
        b.append(reinterpret_cast<const char *>(t->constData()), t->size() * qsizetype(sizeof(QChar)));
    }
    return b + valores;
}

QVector<QVector<QVariant>> decodificaParte(const QByteArray &b, int quantidade, int colunas) {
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
    QVector<QVector<QVariant>> linhas;
    linhas.reserve(quantidade);
    for (int r = 0; r < quantidade; ++r) {
        QVector<QVariant> linha(colunas);
        for (int c = 0; c < colunas; ++c) {
            QVariant &v = linha[c];
            switch (l.byte()) {
            case Igual:
                if (r == 0)
                    throw TLeitor::erro();
                v = linhas.at(r - 1).at(c);
                break;
            case Invalido:
                break;
            case Nulo: {
                const QMetaType tipo(int(l.natural()));
                if (!tipo.isValid())
                    throw TLeitor::erro();
                v = QVariant(tipo);
                break;
            }
            case Inteiro:
                v = QVariant(int(l.inteiro()));
                break;
            case Longo:
                v = QVariant(qlonglong(l.inteiro()));
                break;
            case SemSinal:
                v = QVariant(uint(l.natural()));
                break;
            case LongoSemSinal:
                v = QVariant(qulonglong(l.natural()));
                break;
            case Centavos:
                v = QVariant(double(l.inteiro()) / 100.0);
                break;
            case Real: {
                double d;
                std::memcpy(&d, l.bytes(sizeof(double)), sizeof(double));
                v = QVariant(d);
                break;
            }
            case Texto: {
                const quint64 i = l.natural();
                if (i >= quint64(textos.size()))
                    throw TLeitor::erro();
                v = QVariant(textos.at(qsizetype(i)));
                break;
            }
            case Falso:
                v = QVariant(false);
                break;
            case Verdadeiro:
                v = QVariant(true);
                break;
            case EmDinheiro:
                v = QVariant::fromValue(Dinheiro::centavos(l.inteiro()));
                break;
            case Data:
                v = QVariant(QDate::fromJulianDay(l.inteiro()));
                break;
            case Bytes: {
                const qsizetype n = qsizetype(l.natural());
                v = QVariant(QByteArray(l.bytes(n), n));
                break;
            }
            default:
                throw TLeitor::erro();
            }
        }
        linhas.append(std::move(linha));
    }
    if (!l.fim())
        throw TLeitor::erro();
    return linhas;
}

} // namespace

// ---- The rows read, in parts

struct TDadosRelatorio::TLeitura {
    using TLinhas = QVector<QVector<QVariant>>;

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
        std::shared_ptr<const TLinhas> linhas; // none while it is only in the file
        qint64 noArquivo = -1;                 // where its bytes start; -1: not written yet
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
    QHash<int, std::vector<TAcumulado>> somas; // per column summed: the sum before each part, then of all

    int parteDe(int linha) {
        const TParte &u = partes[size_t(ultima)];
        if (linha >= u.inicio && linha < u.inicio + u.quantidade)
            return ultima;
        const auto it = std::upper_bound(partes.begin(), partes.end(), linha,
                                         [](int l, const TParte &p) { return l < p.inicio; });
        ultima = int(it - partes.begin()) - 1;
        return ultima;
    }

    const TLinhas &linhasDa(int p) {
        TParte &parte = partes[size_t(p)];
        parte.uso = ++relogio;
        if (!parte.linhas) {
            QByteArray b(parte.bytes, Qt::Uninitialized);
            if (!arquivo->seek(parte.noArquivo) || arquivo->read(b.data(), b.size()) != b.size())
                throw Exception(u"Não foi possível ler as linhas do relatório guardadas no arquivo "
                                "temporário: %1"_s.arg(arquivo->errorString()));
            parte.linhas = std::make_shared<const TLinhas>(decodificaParte(b, parte.quantidade, colunas));
            carregadas.push_back(p);
            emMemoria += parte.quantidade;
            libera();
        }
        return *partes[size_t(p)].linhas;
    }

    void acrescenta(TLinhas linhas) {
        if (linhas.isEmpty())
            return;
        TParte p;
        p.inicio = total;
        p.quantidade = int(linhas.size());
        p.linhas = std::make_shared<const TLinhas>(std::move(linhas));
        p.uso = ++relogio;
        for (auto it = somas.begin(); it != somas.end(); ++it) {
            TAcumulado a = it.value().back();
            for (const QVector<QVariant> &l : *p.linhas)
                a.soma(l.at(it.key()));
            it.value().push_back(a);
        }
        total += p.quantidade;
        emMemoria += p.quantidade;
        partes.push_back(std::move(p));
        carregadas.push_back(int(partes.size()) - 1);
        libera();
    }

    // Parts leave memory, least recently read first, until the rows left fit the limit; the two read
    // last stay (a row and the one before it may be in different parts).
    void libera() {
        while (emMemoria > limite && carregadas.size() > 2) {
            std::vector<int> ordem = carregadas;
            std::sort(ordem.begin(), ordem.end(),
                      [this](int a, int b) { return partes[size_t(a)].uso < partes[size_t(b)].uso; });
            ordem.resize(ordem.size() - 2);
            const auto vitima =
                std::find_if(ordem.begin(), ordem.end(), [this](int p) { return !partes[size_t(p)].fica; });
            if (vitima == ordem.end())
                return;
            TParte &parte = partes[size_t(*vitima)];
            if (parte.noArquivo < 0 && !grava(parte))
                continue;
            parte.linhas.reset();
            emMemoria -= parte.quantidade;
            carregadas.erase(std::find(carregadas.begin(), carregadas.end(), *vitima));
        }
    }

    // False when the part holds a value the file cannot keep (it stays in memory).
    bool grava(TParte &parte) {
        const QByteArray b = codificaParte(*parte.linhas);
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
        const qint64 fim = arquivo->size();
        if (!arquivo->seek(fim) || arquivo->write(b) != b.size())
            throw Exception(
                u"Não foi possível guardar as linhas do relatório no arquivo temporário (%1): "
                "libere espaço no disco e abra o relatório de novo."_s.arg(arquivo->errorString()));
        parte.noArquivo = fim;
        parte.bytes = b.size();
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
            TAcumulado a = s.back();
            for (const QVector<QVariant> &l : linhasDa(int(p)))
                a.soma(l.at(c));
            s.push_back(a);
        }
        return somas.insert(c, std::move(s)).value();
    }

    // Rows [inicio, fim) of part `p`, one by one.
    TAcumulado somaLinhas(int p, int inicio, int fim, int c) {
        TAcumulado a;
        const TLinhas &l = linhasDa(p);
        const int base = partes[size_t(p)].inicio;
        for (int r = inicio; r < fim; ++r)
            a.soma(l.at(r - base).at(c));
        return a;
    }
};

TDadosRelatorio::TDadosRelatorio() : m_leitura(std::make_shared<TLeitura>()) {}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas)
    : TDadosRelatorio(campos, std::move(linhas), nullptr) {}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas,
                                 std::shared_ptr<IFonteRelatorio> fonte)
    : m_campos(campos), m_leitura(std::make_shared<TLeitura>()) {
    for (int i = 0; i < m_campos.size(); ++i) {
        m_indice.insert(m_campos.at(i).toLower(), i);
        m_exato.insert(m_campos.at(i), i);
    }
    confere(linhas);
    m_leitura->colunas = int(m_campos.size());
    m_leitura->fonte = std::move(fonte);
    m_leitura->acrescenta(std::move(linhas));
}

TDadosRelatorio TDadosRelatorio::deConsulta(const TConsulta &consulta) {
    return TDadosRelatorio(consulta.Campos(), consulta.Linhas());
}

void TDadosRelatorio::confere(const QVector<QVector<QVariant>> &linhas) const {
    for (const QVector<QVariant> &l : linhas)
        if (l.size() != m_campos.size())
            throw Exception(
                u"Linha com %1 valores para %2 campos no conjunto de dados do relatório."_s.arg(l.size()).arg(
                    m_campos.size()));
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
    QVector<QVector<QVariant>> linhas;
    const bool mais = l.fonte->proxima(linhas);
    confere(linhas);
    if (!mais)
        l.fonte.reset();
    l.acrescenta(std::move(linhas));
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
    const int p = l.parteDe(linha);
    return l.linhasDa(p).at(linha - l.partes[size_t(p)].inicio).at(coluna);
}

QVector<QVariant> TDadosRelatorio::linha(int linha) const {
    TLeitura &l = *m_leitura;
    const int p = l.parteDe(linha);
    return l.linhasDa(p).at(linha - l.partes[size_t(p)].inicio);
}

QVector<QVector<QVariant>> TDadosRelatorio::linhas() const {
    TLeitura &l = *m_leitura;
    if (l.partes.size() == 1)
        return l.linhasDa(0);
    QVector<QVector<QVariant>> r;
    r.reserve(l.total);
    for (size_t p = 0; p < l.partes.size(); ++p)
        r.append(l.linhasDa(int(p)));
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
    if (!m_leitura->partes.empty())
        m_leitura->libera();
}

#include "Conexao.h"

#include "Dinheiro.h"
#include "Erros.h"
#include "ServidorBD.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>

namespace {
QString novoNomeConexao() {
    static QAtomicInt contador;
    return QStringLiteral("vz-conexao-%1").arg(contador.fetchAndAddRelaxed(1) + 1);
}
} // namespace

TConexaoBD::TConexaoBD(IServidorBD *servidorBD, QObject *parent)
    : QObject(parent), m_servidorBD(servidorBD), m_nomeConexao(novoNomeConexao()) {}

TConexaoBD::~TConexaoBD() { Close(); }

void TConexaoBD::setCredenciais(const QString &usuario, const QString &senha) {
    m_usuario = usuario;
    m_senha = senha;
}

void TConexaoBD::Open() {
    if (Connected())
        return;
    if (!m_servidorBD)
        throw EOleException(TextosBD::SemConexao);
    m_cache.clear();
    m_db = m_servidorBD->abrir(m_nomeConexao, m_servidor, m_database);
    emit conectada();
}

void TConexaoBD::Close() {
    const bool estava = m_db.isValid() && m_db.isOpen();
    m_cache.clear();
    if (m_db.isValid()) {
        if (m_emTransacao && m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_db.close();
    }
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_nomeConexao);
    if (m_emTransacao)
        m_transacaoPerdida = true;
    if (estava)
        emit desconectada();
}

bool TConexaoBD::Connected() const { return m_db.isValid() && m_db.isOpen(); }

void TConexaoBD::verificaAberta() const {
    if (!Connected())
        throw EOleException(TextosBD::ConexaoPerdida);
}

void TConexaoBD::BeginTrans() {
    verificaAberta();
    if (m_emTransacao)
        throw EOleException(QStringLiteral("Já existe uma transação aberta nesta conexão."));
    Executar(QStringLiteral("BEGIN IMMEDIATE"));
    m_emTransacao = true;
}

void TConexaoBD::CommitTrans() {
    if (m_transacaoPerdida) {
        m_emTransacao = m_transacaoPerdida = false;
        throw EOleException(TextosBD::ConexaoPerdida);
    }
    verificaAberta();
    if (!m_emTransacao)
        throw EOleException(
            QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    Executar(QStringLiteral("COMMIT"));
    m_emTransacao = false;
}

void TConexaoBD::RollbackTrans() {
    if (!m_emTransacao)
        return;
    m_emTransacao = false;
    const bool perdida = m_transacaoPerdida;
    m_transacaoPerdida = false;
    if (Connected() && !perdida)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

QSqlQuery &TConexaoBD::preparada(const QString &sql, QStringList *nomesParametros) {
    verificaAberta();
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        Preparada p;
        p.sqlPosicional = DadosSQL::posicional(sql, p.nomes);
        p.q = std::make_shared<QSqlQuery>(m_db);
        p.q->setForwardOnly(true);
        if (!p.q->prepare(p.sqlPosicional))
            DadosSQL::lancaErro(p.q->lastError(), sql);
        it = m_cache.insert(sql, std::move(p));
    }
    if (nomesParametros)
        *nomesParametros = it->nomes;
    return *it->q;
}

int TConexaoBD::Executar(const QString &sql, const QVariantHash &parametros) {
    QStringList nomes;
    QSqlQuery &q = preparada(sql, &nomes);
    QVariantHash porNome;
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        porNome.insert(it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1).toLower() : it.key().toLower(),
                       it.value());
    for (int i = 0; i < nomes.size(); ++i)
        q.bindValue(i, DadosSQL::paraBanco(porNome.value(nomes.at(i).toLower())));
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        q.finish();
        DadosSQL::lancaErro(e, sql);
    }
    const int n = q.numRowsAffected();
    m_ultimoId = q.lastInsertId().toLongLong();
    q.finish();
    return n;
}

namespace DadosSQL {

QString posicional(const QString &sql, QStringList &nomes) {
    nomes.clear();
    QString out;
    out.reserve(sql.size() + 8);
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar fim = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out += c;
            ++i;
            while (i < n) {
                out += sql.at(i);
                if (sql.at(i) == fim) {
                    if (i + 1 < n && sql.at(i + 1) == fim && fim != QLatin1Char(']')) {
                        out += sql.at(++i);
                    } else {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                out += sql.at(i++);
            if (i < n)
                out += sql.at(i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int f = sql.indexOf(QStringLiteral("*/"), i + 2);
            const int ate = f < 0 ? n : f + 2;
            out += sql.mid(i, ate - i);
            i = ate - 1;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
            !(i > 0 && sql.at(i - 1) == QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            // Each occurrence gets its own "?": the driver counts placeholders one by one.
            nomes << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QVariant paraBanco(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.canConvert<Dinheiro>() && v.metaType() == QMetaType::fromType<Dinheiro>())
        return v.value<Dinheiro>().emReais();
    return v;
}

QString traduzErro(const QString &t, bool *conexaoPerdida) {
    if (conexaoPerdida)
        *conexaoPerdida = false;
    static const QRegularExpression coluna(QStringLiteral("no such column: ([^\\s]+)"));
    static const QRegularExpression perto(QStringLiteral("near \"([^\"]*)\": syntax error"));
    static const QRegularExpression tabela(QStringLiteral("no such table: ([^\\s]+)"));
    static const QRegularExpression funcao(QStringLiteral("no such function: ([^\\s]+)"));
    static const QRegularExpression unica(QStringLiteral("UNIQUE constraint failed: ([^\\s,]+)"));
    static const QRegularExpression naoNulo(QStringLiteral("NOT NULL constraint failed: ([^.\\s]+)\\.([^\\s]+)"));
    QRegularExpressionMatch m;
    if ((m = coluna.match(t)).hasMatch()) {
        QString c = m.captured(1);
        c = c.mid(c.lastIndexOf(QLatin1Char('.')) + 1);
        return QStringLiteral("Invalid column name '%1'.").arg(c);
    }
    if ((m = perto.match(t)).hasMatch())
        return QStringLiteral("Incorrect syntax near '%1'.").arg(m.captured(1));
    if (t.contains(QLatin1String("syntax error")) || t.contains(QLatin1String("incomplete input")))
        return QStringLiteral("Incorrect syntax near the end of the statement.");
    if ((m = tabela.match(t)).hasMatch())
        return QStringLiteral("Invalid object name '%1'.").arg(m.captured(1));
    if ((m = funcao.match(t)).hasMatch())
        return QStringLiteral("'%1' is not a recognized built-in function name.").arg(m.captured(1));
    if (t.contains(QLatin1String("FOREIGN KEY constraint failed")))
        return QStringLiteral("The statement conflicted with the REFERENCE constraint. "
                              "The statement has been terminated.");
    if ((m = unica.match(t)).hasMatch()) {
        const QString obj = m.captured(1).section(QLatin1Char('.'), 0, 0);
        return QStringLiteral("Violation of UNIQUE KEY constraint. Cannot insert duplicate key in object '%1'. "
                              "The statement has been terminated.")
            .arg(obj);
    }
    if ((m = naoNulo.match(t)).hasMatch())
        return QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does not "
                              "allow nulls. The statement has been terminated.")
            .arg(m.captured(2), m.captured(1));
    if (t.contains(QLatin1String("CHECK constraint failed")))
        return QStringLiteral("The statement conflicted with the CHECK constraint. "
                              "The statement has been terminated.");
    if (t.contains(QLatin1String("database is locked")) || t.contains(QLatin1String("database is busy")))
        return QStringLiteral("Lock request time out period exceeded.");
    if (t.contains(QLatin1String("unable to open database")) || t.contains(QLatin1String("disk I/O error")) ||
        t.contains(QLatin1String("file is not a database")) || t.contains(QLatin1String("no such savepoint")) ||
        t.contains(QLatin1String("Driver not loaded"))) {
        if (conexaoPerdida)
            *conexaoPerdida = true;
        return TextosBD::ConexaoPerdida;
    }
    return t;
}

void lancaErro(const QSqlError &erro, const QString &) {
    QString texto = erro.databaseText();
    if (texto.isEmpty())
        texto = erro.driverText();
    if (texto.isEmpty())
        texto = erro.text();
    throw EOleException(traduzErro(texto));
}

} // namespace DadosSQL

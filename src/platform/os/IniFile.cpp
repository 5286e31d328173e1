/*
 * Keeps an INI file in memory as a list of sections, each a list of key and value pairs, and
 * answers every lookup by walking those lists. The constructor loads them through Recarrega; a
 * change edits the lists and then has grava rewrite the whole file from them. Comments and blank
 * lines are not held in the lists, so a rewrite does not carry them over.
 */
#include "IniFile.h"

#include "Erros.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

TIniFile::TIniFile(QString arquivo) : m_arquivo(std::move(arquivo)) {
    Recarrega();
}

// The lists are emptied first, so a file that is missing or cannot be opened leaves an object
// without sections and raises nothing.
void TIniFile::Recarrega() {
    m_secoes.clear();
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    Secao *atual = nullptr;
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        const QString t = linha.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString nome = t.mid(1, t.size() - 2);
            // A section that appears again, in whatever case, continues the first one: keys under
            // "[LOGIN]" join those of "[Login]". Names in the list therefore stay unique.
            atual = secao(nome);
            if (!atual) {
                m_secoes.push_back({nome, {}});
                // Adding a section may move the others in memory, so `atual` is taken again after
                // the insertion.
                atual = &m_secoes.last();
            }
            continue;
        }
        // The first "=" divides the untrimmed line: "Chave = a=b" gives the key "Chave" and the
        // value " a=b", leading space included.
        const int igual = linha.indexOf(QLatin1Char('='));
        // Lines before the first section header, and lines without "=", are passed over.
        if (!atual || igual < 0)
            continue;
        atual->pares.push_back({linha.left(igual).trimmed(), linha.mid(igual + 1)});
    }
}

// The pointer returned holds only until a section is added or removed, or the file is reloaded.
const TIniFile::Secao *TIniFile::secao(const QString &nome) const {
    for (const Secao &s : m_secoes)
        if (s.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TIniFile::Secao *TIniFile::secao(const QString &nome) {
    for (Secao &s : m_secoes)
        if (s.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The first matching key wins when one is repeated. A key that is there with an empty value
// returns that empty text, not `padrao`.
QString TIniFile::ReadString(const QString &sec, const QString &chave, const QString &padrao) const {
    if (const Secao *s = secao(sec))
        for (const Par &p : s->pares)
            if (p.chave.compare(chave, Qt::CaseInsensitive) == 0)
                return p.valor;
    return padrao;
}

// An absent key reads as an empty text, which toInt refuses just as it refuses "4x", so both give
// `padrao`; " 42 " gives 42.
int TIniFile::ReadInteger(const QString &sec, const QString &chave, int padrao) const {
    bool ok = false;
    const int v = ReadString(sec, chave).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

// Any integer but zero is true. Words are not understood: "true" is no integer and gives `padrao`.
bool TIniFile::ReadBool(const QString &sec, const QString &chave, bool padrao) const {
    return ReadInteger(sec, chave, padrao ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &sec, const QString &chave, const QString &valor) {
    Secao *s = secao(sec);
    if (!s) {
        m_secoes.push_back({sec, {}});
        // Taken after the insertion, for the reason `atual` is in Recarrega.
        s = &m_secoes.last();
    }
    bool achou = false;
    // Stops at the first match, the same one ReadString returns, so a value written is the value
    // read back.
    for (Par &p : s->pares)
        if (p.chave.compare(chave, Qt::CaseInsensitive) == 0) {
            // The same value again (the login writes its server at every start): the file already
            // says so, and a safe save costs a flush to disk.
            if (p.valor == valor && QFile::exists(m_arquivo))
                return;
            p.valor = valor;
            achou = true;
            break;
        }
    if (!achou)
        s->pares.push_back({chave, valor});
    grava();
}

void TIniFile::WriteInteger(const QString &sec, const QString &chave, int valor) {
    WriteString(sec, chave, QString::number(valor));
}

void TIniFile::WriteBool(const QString &sec, const QString &chave, bool valor) {
    WriteString(sec, chave, valor ? u"1"_s : u"0"_s);
}

QStringList TIniFile::ReadSections() const {
    QStringList r;
    for (const Secao &s : m_secoes)
        r << s.nome;
    return r;
}

QStringList TIniFile::ReadSection(const QString &sec) const {
    QStringList r;
    if (const Secao *s = secao(sec))
        for (const Par &p : s->pares)
            r << p.chave;
    return r;
}

bool TIniFile::SectionExists(const QString &sec) const {
    return secao(sec) != nullptr;
}

bool TIniFile::ValueExists(const QString &sec, const QString &chave) const {
    return ReadSection(sec).contains(chave, Qt::CaseInsensitive);
}

// One removal is enough because section names are unique. The loop must end there, as the removal
// shifts the indexes; an absent section causes no write.
void TIniFile::EraseSection(const QString &sec) {
    for (int i = 0; i < m_secoes.size(); ++i)
        if (m_secoes.at(i).nome.compare(sec, Qt::CaseInsensitive) == 0) {
            m_secoes.remove(i);
            grava();
            return;
        }
}

// Removes the first key that matches and saves; when the section or the key is absent the file is
// not touched.
void TIniFile::DeleteKey(const QString &sec, const QString &chave) {
    if (Secao *s = secao(sec))
        for (int i = 0; i < s->pares.size(); ++i)
            if (s->pares.at(i).chave.compare(chave, Qt::CaseInsensitive) == 0) {
                s->pares.remove(i);
                grava();
                return;
            }
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed save leaves the
// previous file whole.
void TIniFile::grava() {
    QSaveFile f(m_arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(u"Não foi possível gravar o arquivo %1."_s.arg(m_arquivo));
    QTextStream out(&f);
    bool primeira = true;
    for (const Secao &s : m_secoes) {
        // A blank line goes between sections, not before the first.
        if (!primeira)
            out << "\n";
        primeira = false;
        out << '[' << s.nome << "]\n";
        for (const Par &p : s.pares)
            out << p.chave << '=' << p.valor << "\n";
    }
    // The stream holds text in its own buffer, which must reach the file before commit or the end
    // would be lost.
    out.flush();
    // commit also fails when an earlier write did, so the writes above need no checks of their
    // own.
    if (!f.commit())
        throw Exception(u"Não foi possível gravar o arquivo %1."_s.arg(m_arquivo));
}

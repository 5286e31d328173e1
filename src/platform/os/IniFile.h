#pragma once
// An INI file that keeps its sections and keys in the order they stand, looks names up without
// regard to case and takes values verbatim. Every write goes to disk at once.

#include <QString>
#include <QStringList>
#include <QVector>

class TIniFile {
public:
    explicit TIniFile(QString arquivo);

    const QString &FileName() const { return m_arquivo; }
    QString ReadString(const QString &secao, const QString &chave, const QString &padrao = QString()) const;
    int ReadInteger(const QString &secao, const QString &chave, int padrao) const;
    bool ReadBool(const QString &secao, const QString &chave, bool padrao) const;
    // Throws Exception when the file cannot be written.
    void WriteString(const QString &secao, const QString &chave, const QString &valor);
    void WriteInteger(const QString &secao, const QString &chave, int valor);
    void WriteBool(const QString &secao, const QString &chave, bool valor);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString &secao) const; // key names
    bool SectionExists(const QString &secao) const;
    bool ValueExists(const QString &secao, const QString &chave) const;
    void EraseSection(const QString &secao);
    void DeleteKey(const QString &secao, const QString &chave);
    void Recarrega();

private:
    struct Par {
        QString chave, valor;
    };
    struct Secao {
        QString nome;
        QVector<Par> pares;
    };
    const Secao *secao(const QString &nome) const;
    Secao *secao(const QString &nome);
    void grava();

    QString m_arquivo;
    QVector<Secao> m_secoes;
};

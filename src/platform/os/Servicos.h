#pragma once
// Side effects on the workstation, behind interfaces that tests replace: the local clock,
// starting a program, opening an address, opening the help file.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class IRelogioEstacao {
public:
    virtual ~IRelogioEstacao() = default;
    virtual QDateTime agora() const = 0;
    // Sets the local time; false when the system refuses (callers ignore it).
    virtual bool define(const QDateTime &dataHora) = 0;
};

class IIniciadorProcesso {
public:
    virtual ~IIniciadorProcesso() = default;
    // Starts `programa` with `argumentos` as separate arguments (never through a shell).
    virtual bool inicia(const QString &programa, const QStringList &argumentos) = 0;
};

class IAbridorUrl {
public:
    virtual ~IAbridorUrl() = default;
    // Opens a web address in the default browser; only http and https are accepted.
    virtual bool abre(const QUrl &url) = 0;
    // Opens a local file (help, attachments) with the desktop's program for it.
    virtual bool abreArquivo(const QString &caminho) = 0;
};

struct TServicosSO {
    std::shared_ptr<IRelogioEstacao> relogio;
    std::shared_ptr<IIniciadorProcesso> processos;
    std::shared_ptr<IAbridorUrl> urls;
    static TServicosSO reais();
};

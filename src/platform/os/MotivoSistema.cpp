/*
 * Turns an errno value into a short Portuguese reason that callers set inside their own messages,
 * as TConfiguracao does after a colon. Codes that mean the same to the user share one text.
 */
#include "MotivoSistema.h"

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

// The value comes as an argument, so a caller can pass a code it worked out itself, such as EISDIR
// for a folder, as well as a fresh errno.
QString MotivoSistema(int erro) {
    switch (erro) {
    case ENOENT:
        return u"o arquivo ou a pasta não existe"_s;
    case EACCES:
    case EPERM:
        return u"o usuário não tem permissão de acesso"_s;
    case EISDIR:
        return u"é uma pasta, não um arquivo"_s;
    case ENOTDIR:
        return u"uma parte do caminho não é uma pasta"_s;
    case ENOSPC:
        return u"não há espaço livre no disco"_s;
    case EDQUOT:
        return u"a cota de disco do usuário acabou"_s;
    case EFBIG:
        return u"o arquivo passou do tamanho máximo permitido"_s;
    case EROFS:
        return u"o disco só permite leitura"_s;
    case EIO:
        return u"erro de leitura ou gravação no disco"_s;
    case ENAMETOOLONG:
        return u"o nome é longo demais"_s;
    case ELOOP:
        return u"os links simbólicos do caminho formam um círculo"_s;
    case EMFILE:
    case ENFILE:
        return u"há arquivos abertos demais"_s;
    case EBUSY:
    case ETXTBSY:
        return u"o arquivo está em uso"_s;
    case EEXIST:
        return u"já existe"_s;
    case ENOTEMPTY:
        return u"a pasta não está vazia"_s;
    case EXDEV:
        return u"origem e destino estão em discos diferentes"_s;
    // An unlisted code keeps its number beside the C library's text: 22 on Linux gives "erro 22 do
    // sistema (Invalid argument)" in an English locale.
    default:
        return u"erro %1 do sistema (%2)"_s.arg(erro).arg(QString::fromLocal8Bit(std::strerror(erro)));
    }
}

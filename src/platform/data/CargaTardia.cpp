#include "CargaTardia.h"

#include "Erros.h"

#include <dlfcn.h>

using namespace Qt::StringLiterals;

void *TCargaTardia::endereco(const char *nome) {
    // The library stays loaded until the program ends: its functions may be called at exit.
    std::call_once(m_uma, [this] { m_biblioteca = dlopen(m_arquivo, RTLD_NOW | RTLD_LOCAL); });
    if (!m_biblioteca)
        throw Exception(
            u"Não foi possível carregar a biblioteca %1, de que esta operação precisa: %2. "
            "Reinstale o programa."_s.arg(QString::fromLatin1(m_arquivo), QString::fromLocal8Bit(dlerror())));
    void *f = dlsym(m_biblioteca, nome);
    if (!f)
        throw Exception(u"A biblioteca %1 não tem a função %2: reinstale o programa."_s.arg(
            QString::fromLatin1(m_arquivo), QString::fromLatin1(nome)));
    return f;
}

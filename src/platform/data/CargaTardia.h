#pragma once
// A shared library loaded on its first use rather than at start-up. The PostgreSQL client and the
// file-transfer client, with the libraries they pull in, took about a third of the time to the login
// window, which needs neither. Each of their functions the program calls is defined once in the
// program and forwards to the library's own (CargaPQ.cpp, CargaCurl.cpp), so callers are unchanged.

#include <mutex>

class TCargaTardia {
public:
    explicit TCargaTardia(const char *arquivo) : m_arquivo(arquivo) {}
    TCargaTardia(const TCargaTardia &) = delete;
    TCargaTardia &operator=(const TCargaTardia &) = delete;

    // The library's function `nome`; throws Exception (in Portuguese) when the library or the
    // function cannot be found.
    template <class F> F funcao(const char *nome) { return reinterpret_cast<F>(endereco(nome)); }

private:
    void *endereco(const char *nome);

    const char *m_arquivo;
    std::once_flag m_uma;
    void *m_biblioteca = nullptr;
};

// Defines `nome`, the library's function of that signature, as a call through to it (looked up once).
#define VZ_ENCAMINHA(carga, retorno, nome, parametros, argumentos)                                           \
    extern "C" retorno nome parametros {                                                                     \
        static const auto propria = (carga).funcao<decltype(&nome)>(#nome);                                  \
        return propria argumentos;                                                                           \
    }

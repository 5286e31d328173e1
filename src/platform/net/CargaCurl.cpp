// The file-transfer client's functions the program calls, loaded on first use (see CargaTardia.h).

#include "CargaTardia.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {
TCargaTardia &curl() {
    static TCargaTardia carga("libcurl.so.4");
    return carga;
}
} // namespace

VZ_ENCAMINHA(curl(), CURLcode, curl_global_init, (long f), (f))
VZ_ENCAMINHA(curl(), void, curl_global_cleanup, (void), ())
VZ_ENCAMINHA(curl(), CURL *, curl_easy_init, (void), ())
VZ_ENCAMINHA(curl(), void, curl_easy_cleanup, (CURL * c), (c))
VZ_ENCAMINHA(curl(), void, curl_easy_reset, (CURL * c), (c))
VZ_ENCAMINHA(curl(), CURLcode, curl_easy_perform, (CURL * c), (c))
VZ_ENCAMINHA(curl(), const char *, curl_easy_strerror, (CURLcode c), (c))
VZ_ENCAMINHA(curl(), curl_slist *, curl_slist_append, (curl_slist * l, const char *s), (l, s))
VZ_ENCAMINHA(curl(), void, curl_slist_free_all, (curl_slist * l), (l))

// Variadic: the value's type follows from the option's number, as the library itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL *c, CURLoption opcao, ...) {
    static const auto f = curl().funcao<decltype(&curl_easy_setopt)>("curl_easy_setopt");
    va_list a;
    va_start(a, opcao);
    CURLcode r;
    if (opcao < CURLOPTTYPE_OBJECTPOINT)
        r = f(c, opcao, va_arg(a, long));
    else if (opcao < CURLOPTTYPE_FUNCTIONPOINT)
        r = f(c, opcao, va_arg(a, void *));
    else if (opcao < CURLOPTTYPE_OFF_T)
        r = f(c, opcao, va_arg(a, void (*)()));
    else if (opcao < CURLOPTTYPE_BLOB)
        r = f(c, opcao, va_arg(a, curl_off_t));
    else
        r = f(c, opcao, va_arg(a, void *));
    va_end(a);
    return r;
}

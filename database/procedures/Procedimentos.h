#pragma once
// The stored procedures of the embedded server, one registration function per area.
// Each procedure is a C++ function over portable SQL run on the caller's connection.

#include "Procedimento.h"

using namespace Qt::StringLiterals;

class TServidorLocal;

namespace Procedimentos {
void registraTodos(TServidorLocal &s);

void registraSeguranca(TServidorLocal &s);
void registraCadastros(TServidorLocal &s);
void registraContratos(TServidorLocal &s);
void registraFaturas(TServidorLocal &s);
void registraPagamentos(TServidorLocal &s);
void registraUsuarios(TServidorLocal &s);
void registraReajustes(TServidorLocal &s);
void registraEstornos(TServidorLocal &s);
void registraAnexos(TServidorLocal &s);

// Shorthands for declaring parameters.
inline TDefParametro inteiro(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Inteiro, d, 0};
}
inline TDefParametro texto(const char *nome, int tamanho, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Texto, d, tamanho};
}
inline TDefParametro data(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::DataHora, d, 0};
}
inline TDefParametro moeda(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Moeda, d, 0};
}
inline TDefParametro real(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Real, d, 0};
}
inline TDefParametro booleano(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Booleano, d, 0};
}
inline TDefParametro bytes(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Bytes, d, 0};
}
inline TDefParametro retorno() {
    return inteiro("@Retorno", TDirecao::EntradaSaida);
}

// The answers of the procedures whose callers read @Retorno.
inline const QString Retorno = u"@Retorno"_s;
inline void recusa(TContextoProc &c) {
    c.define(Retorno, -1);
}
// A refusal with its reason, which the window shows under its own message.
inline void recusa(TContextoProc &c, const QString &motivo) {
    c.avisa(motivo);
    recusa(c);
}
inline const QString NaoExisteMais = u"O registro não existe mais: outro usuário o excluiu."_s;
// For the checks that answer true or false: the reason goes with the answer, then false.
inline bool falha(TContextoProc &c, const QString &motivo) {
    c.avisa(motivo);
    return false;
}
inline void aceita(TContextoProc &c) {
    c.define(Retorno, 1);
}
// The version of a registration row as its window read it (nrVersao, kept by a trigger for every
// writer): every update procedure of a registration declares it with the time of that version
// (dataVersao), locks the row and compares it before it writes, and its UPDATE carries GuardaVersao
// with the parameter `nrVersao`. Both answer the version the row holds when the procedure ends: the
// one written (aceitaVersao), or the one that refused the update.
inline TDefParametro versao() {
    return inteiro("@nrVersao", TDirecao::EntradaSaida);
}
inline TDefParametro dataVersao() {
    return data("@dtVersao", TDirecao::Saida);
}
inline const QString GuardaVersao = u" AND nrVersao = :nrVersao"_s;
// False, refused with the reason, when the row `chave` = `id` of `tabela` no longer exists or holds
// another version than @nrVersao; in the second case @nrVersao and @dtVersao answer the stored one, so
// the window knows that the record was saved by someone else after it was read.
bool versaoConfere(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id);
// Accepts an update that wrote the row: @nrVersao and @dtVersao answer its version now (the one sent
// when no value changed).
void aceitaVersao(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id);
// A key parameter that must be given (above zero); refused with "Informe @x." otherwise.
inline QVariant chaveObrigatoria(TContextoProc &c, const char *parametro) {
    const QVariant v = c[QString::fromLatin1(parametro)];
    if (v.isNull() || !v.isValid() || v.toLongLong() <= 0)
        c.erro(u"Informe %1."_s.arg(QString::fromLatin1(parametro)));
    return v.toLongLong();
}
// A date outside the years a user may type is refused with a message naming the parameter.
void confereAno(TContextoProc &c, const QDate &d, const QString &parametro);
// A text parameter that is missing or blank.
inline bool vazio(const QVariant &v) {
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}
} // namespace Procedimentos

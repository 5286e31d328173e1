#pragma once
// Message boxes go through this service so that tests can read what was shown and answer it.

#include <QString>

enum class TBotoesMsg { OK, OKCancelar, SimNao };
enum class TIconeMsg { Informacao, Erro, Pergunta };

// Results as the callers compare them.
namespace Resultado {
constexpr int OK = 1;
constexpr int Cancelar = 2;
constexpr int Sim = 6;
constexpr int Nao = 7;
} // namespace Resultado

class IMensagens {
public:
    virtual ~IMensagens() = default;
    virtual int mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) = 0;
};

// The real one: a QMessageBox over the active window.
class TMensagensQt : public IMensagens {
public:
    int mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) override;
};

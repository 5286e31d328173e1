#pragma once
// The embedded server's side of an upgrade: a server folder's three files in one transaction
// (BancoSqlite.h), its failures told by SQLite's extended codes.

#include "Atualizacao.h"
#include "BancoSqlite.h"

#include <memory>

namespace Esquema {

// Whether the folder holds the program's databases, each file sound (else the connection says why).
bool embutidoUtilizavel(const QString &pasta);

class TServidorEmbutido : public IServidorAtualizado {
public:
    TServidorEmbutido(const QString &pasta, IProgresso *progresso) : m_pasta(pasta), m_progresso(progresso) {}

    bool postgresql() const override { return false; }
    bool abre() override;
    IBanco &banco() override { return *m_banco; }
    QString nome(const QString &banco) const override;
    TVersoes versoes() override { return m_banco->versoes(); }
    void reserva(QString &onde) override;
    TLinhas linhasDasTabelas() override { return m_banco->linhasDasTabelas(); }
    void executaEtapa(const TPlano &plano, TContador &contador) override;
    void conclui(int versao, QString &onde) override;
    void confirma() override { m_banco->executa(u"COMMIT"_s); }
    void desfaz() override;
    QString causa(const EFalhaServidor &e) override;
    void fecha() override { m_banco.reset(); }
    QString estadoAposFalha(bool gravando, const TVersoes &antes) override;

private:
    QString m_pasta;
    IProgresso *m_progresso;
    std::unique_ptr<TBancoSqlite> m_banco;
};

} // namespace Esquema

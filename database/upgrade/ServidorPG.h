#pragma once
// PostgreSQL's side of an upgrade: the three schemas of one database in one transaction that holds
// an advisory lock (BancoPG.h), its failures told by SQLSTATE; what the steps create goes to the
// schemas' owner with the accounts' rights (Direitos.cpp).

#include "AlvoPG.h"
#include "Atualizacao.h"
#include "BancoPG.h"

#include <memory>

namespace Esquema {

class TServidorPG : public IServidorAtualizado {
public:
    TServidorPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha, IProgresso *progresso)
        : m_alvo(alvo), m_usuario(usuario), m_senha(senha), m_progresso(progresso) {}

    bool postgresql() const override { return true; }
    bool abre() override;
    IBanco &banco() override { return *m_banco; }
    QString nome(const QString &banco) const override;
    TVersoes versoes() override { return m_banco->versoes(); }
    void reserva(QString &onde) override;
    void preparaEtapas() override;
    void usaBanco(const QString &banco) override;
    TLinhas linhasDasTabelas() override { return m_banco->linhasDasTabelas(); }
    void executaEtapa(const TPlano &plano, TContador &contador) override;
    void conclui(int versao, QString &onde) override;
    void confirma() override { m_banco->executa(u"COMMIT"_s); }
    void desfaz() override;
    QString causa(const EFalhaServidor &e) override;
    void fecha() override;
    QString estadoAposFalha(bool gravando, const TVersoes &antes) override;

private:
    TAlvoPG m_alvo;
    QString m_usuario;
    QString m_senha;
    IProgresso *m_progresso;
    ConexaoPG m_conexao{nullptr, &PQfinish};
    std::unique_ptr<TBancoPG> m_banco;
    QString m_caminho;
};

} // namespace Esquema

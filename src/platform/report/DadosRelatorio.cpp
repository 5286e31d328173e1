#include "DadosRelatorio.h"

#include "Consulta.h"
#include "Erros.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TDadosRelatorio::TDadosRelatorio() : m_leitura(std::make_shared<TLeitura>()) {}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas)
    : TDadosRelatorio(campos, std::move(linhas), nullptr) {}

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas,
                                 std::shared_ptr<IFonteRelatorio> fonte)
    : m_campos(campos), m_leitura(std::make_shared<TLeitura>()) {
    for (int i = 0; i < m_campos.size(); ++i) {
        m_indice.insert(m_campos.at(i).toLower(), i);
        m_exato.insert(m_campos.at(i), i);
    }
    confere(linhas, 0);
    m_leitura->linhas = std::move(linhas);
    m_leitura->fonte = std::move(fonte);
}

TDadosRelatorio TDadosRelatorio::deConsulta(const TConsulta &consulta) {
    return TDadosRelatorio(consulta.Campos(), consulta.Linhas());
}

void TDadosRelatorio::confere(const QVector<QVector<QVariant>> &linhas, qsizetype desde) const {
    for (qsizetype i = desde; i < linhas.size(); ++i)
        if (linhas.at(i).size() != m_campos.size())
            throw Exception(u"Linha com %1 valores para %2 campos no conjunto de dados do relatório."_s
                                .arg(linhas.at(i).size())
                                .arg(m_campos.size()));
}

void TDadosRelatorio::leParte() const {
    TLeitura &l = *m_leitura;
    const qsizetype antes = l.linhas.size();
    const bool mais = l.fonte->proxima(l.linhas);
    confere(l.linhas, antes);
    if (!mais)
        l.fonte.reset();
}

void TDadosRelatorio::completa() const {
    while (!completo())
        leParte();
}

int TDadosRelatorio::quantidadeEstimada() const {
    if (completo())
        return quantidade();
    const double lido = m_leitura->fonte->lido();
    return lido > 0 ? std::max(quantidade(), int(quantidade() / std::min(1.0, lido))) : quantidade();
}

#include "DadosRelatorio.h"

#include "Consulta.h"
#include "Erros.h"

using namespace Qt::StringLiterals;

TDadosRelatorio::TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas)
    : m_campos(campos), m_linhas(std::move(linhas)) {
    for (int i = 0; i < m_campos.size(); ++i) {
        m_indice.insert(m_campos.at(i).toLower(), i);
        m_exato.insert(m_campos.at(i), i);
    }
    for (const auto &linha : m_linhas)
        if (linha.size() != m_campos.size())
            throw Exception(
                u"Linha com %1 valores para %2 campos no conjunto de dados do relatório."_s.arg(linha.size())
                    .arg(m_campos.size()));
}

TDadosRelatorio TDadosRelatorio::deConsulta(const TConsulta &consulta) {
    return TDadosRelatorio(consulta.Campos(), consulta.Linhas());
}

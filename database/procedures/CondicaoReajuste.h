#pragma once
// The yearly adjustment list's condition on a contract's own columns (alias C): the list reads the
// contracts that pass it, and SPIAtualizacaoAnual_Contrato compares it again under the contracts' locks,
// in the three parts a refusal names apart. Parameters: :cancelado (0 or 1; Null for every contract),
// :tipos (a JSON array of contract types; Null for every type), :mes and :inicio (registered in that
// month of a year before :inicio, the first day of the anniversary month: at least one whole year old
// at its end, one registered on 29/02 on 28/02 of a common year).

#include <QString>

namespace Procedimentos::CondicaoReajuste {
QString situacao();
QString tipo(bool postgresql);
QString aniversario();
} // namespace Procedimentos::CondicaoReajuste

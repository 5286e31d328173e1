#pragma once
// The version catalogue (segSistema / segVersaoSistema): the running version, the queries of the
// update checks and one catalogue row as the windows use it.

#include <QDateTime>
#include <QString>

#include <array>

class TConsulta;

using TPartesVersao = std::array<int, 4>;

// One catalogue row with its program's columns.
struct TVersaoCatalogo {
    int idSistema = 0;
    int idVersaoSistema = 0;
    TPartesVersao partes{};
    QString nmSistema, nnVersao, dsVersao;
    QDateTime dtLancamento;
    bool flAtiva = false, flVersaoMinima = false;
    QString dsArquivoOrigem1, dsArquivoOrigem2, dsArquivoDestino, dsParametros;
    QString dsURL, dsURLLocal;
    QString PossuiUltimaObrigatoria; // 'TRUE' / 'FALSE', only in the login's query

    static TVersaoCatalogo de(const TConsulta &qry);
};

namespace Catalogo {
// The running version from Geral's four parts.
TPartesVersao VersaoEmExecucao();
// The newest published version above the running one, with PossuiUltimaObrigatoria.
void MontaNovaVersao(TConsulta &qry);
// The newest published mandatory version above the running one, released at `agora` (server time).
void MontaVersaoObrigatoria(TConsulta &qry, const QDateTime &agora);
// The newest published version, newer or not.
void MontaUltimaVersao(TConsulta &qry);
} // namespace Catalogo

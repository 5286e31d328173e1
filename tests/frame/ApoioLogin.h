#pragma once
// Helpers shared by the login, permission, menu and password tests.

#include "Conexao.h"
#include "Consulta.h"
#include "Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace ApoioLogin {

// Calls `passo` with the modal window on top once there is one; `passo` returns false to be called
// again on the next turn of the event loop. A window that never gets ready is closed, so a failing
// test ends instead of hanging; `falhou` tells it.
struct TRoteiroModal {
    bool falhou = false;
    bool executado = false;
};

inline void quandoModal(std::shared_ptr<TRoteiroModal> r, std::function<bool(QWidget *)> passo,
                        int voltas = 5000) {
    QTimer::singleShot(0, [r, passo, voltas] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && passo(m)) {
            r->executado = true;
            return;
        }
        if (voltas <= 0) {
            r->falhou = true;
            if (m)
                m->close();
            return;
        }
        quandoModal(r, passo, voltas - 1);
    });
}

// The user's Config.ini starts anew in every test (the folder is shared by the whole run), with the
// welcome dialog of the running version already dismissed.
inline void limpaConfigIni() {
    const QString arquivo = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            u"/Corporativo/Varzelonte/Config.ini"_s;
    QFile::remove(arquivo);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    const TVersaoPrograma v = TVersaoPrograma::doExecutavel();
    TIniFile(arquivo).WriteString(
        u"Varzelonte"_s, u"MensagemUltimaVersao"_s,
        u"%1.%2.%3.%4"_s.arg(v.partes[0]).arg(v.partes[1]).arg(v.partes[2]).arg(v.partes[3]));
}

// The main connection on the test server's corporate database, as the login window leaves it.
inline void conectaPrincipal(TAmbienteTeste &amb) {
    Geral->Servidor = amb.pasta();
    Geral->DataBase = u"dbCorporativo"_s;
    QString erro;
    Geral->ConectaBD(erro);
}

// One value of the corporate database, read on a connection of its own.
inline QVariant valor(TAmbienteTeste &amb, const QString &sql) {
    TConsulta q(&amb.dm().ADOConnection1, sql);
    q.Open();
    return q.IsEmpty() ? QVariant() : q.valor(0, 0);
}

} // namespace ApoioLogin

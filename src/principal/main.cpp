/*
 * Starts the program in a fixed order: application and locale, configuration, data module, then
 * the main window and its event loop. A configuration or connection failure that is caught here
 * shows a message and ends with code 1 before any main window exists.
 */
#include "Aplicacao.h"
#include "Configuracao.h"
#include "Erros.h"
#include "Local.h"
#include "uDM.h"
#include "ufrmPrincipal.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <optional>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    TAplicacao app(argc, argv);
    QApplication::setApplicationName(u"Varzelonte"_s);
    QApplication::setApplicationDisplayName(u"Varzelonte"_s);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Installing a translator does not transfer ownership, so it is a local of main and lasts as
    // long as the event loop.
    QTranslator traducaoQt;
    if (traducaoQt.load(QLocale(QLocale::Portuguese, QLocale::Brazil), u"qtbase"_s, u"_"_s,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traducaoQt);

    std::optional<TConfiguracao> configuracao;
    try {
        configuracao = TConfiguracao::carrega();
    } catch (const Exception &e) {
        QMessageBox::critical(nullptr, u"Varzelonte"_s, e.Message());
        return 1;
    }
    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>(*configuracao);
        // The global must be set before the main window is built, because its constructor takes a
        // connection from DM.
        DM = dm.get();
    } catch (const EOleException &e) {
        // A message for the user (a schema upgrade refused, a newer database) as it stands.
        QMessageBox::critical(nullptr, u"Varzelonte"_s,
                              e.paraOUsuario()
                                  ? e.Message()
                                  : u"Não foi possível conectar ao banco de dados corporativo.\n\n"_s +
                                        e.Message());
        return 1;
    } catch (const Exception &e) {
        QMessageBox::critical(
            nullptr, u"Varzelonte"_s,
            TDM::TextoFalhaConexao(u"Não foi possível conectar ao banco de dados corporativo."_s,
                                   e.Message()));
        return 1;
    }

    int codigo = 0;
    {
        // This scope destroys the window before DM is cleared and the data module goes away, since
        // the window's query is bound to a connection in that module.
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = TServicos::reais();
        dep.argumentos = QApplication::arguments();
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal frm(std::move(dep));
        frm.FormCreate();
        // If FormCreate leaves the application terminated, the window is not shown and the exit
        // code stays 0.
        if (!app.Terminated()) {
            frm.show();
            codigo = app.exec();
        }
    }
    DM = nullptr;
    return codigo;
}

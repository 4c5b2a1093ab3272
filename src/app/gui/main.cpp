/*
 * Starts the GUI program. The dispatcher is installed before anything can queue a job, the data
 * files and window are built, and the event loop runs. Afterwards the engine is stopped and the
 * pool is shut down. An EVelmoraError thrown anywhere inside the try is reported and gives exit
 * code 1.
 */
#include "engine/uProcessMemory.h"
#include "engine/uThreadPool.h"
#include "storage/uErrors.h"
#include "storage/uRefId.h"
#include "ui/common/dVelmora.h"
#include "ui/common/fLoadProgress.h"
#include "ui/shell/fMainClient.h"
#include "ui/shell/uQtDispatcher.h"
#include "ui/shell/uStartUp.h"
#include "ui/shell/uVelmoraApplication.h"

#include <QMessageBox>
#include <iostream>

namespace {

// Writes the message to the console as well as a dialog, since a dialog may not be seen. The 1 it
// returns becomes the process's exit code.
int StartUpFailed(const QString& message) {
    std::cerr << "velmora: " << message.toLocal8Bit().constData() << std::endl;
    QMessageBox::critical(nullptr, QStringLiteral("Velmora"), message);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    KeepFreedMemoryForReuse();
    TVelmoraApplication application(argc, argv);
    // Engine notices reach the GUI thread through this, from the first job on.
    TQtDispatcher dispatcher;
    InstallMainThreadDispatcher(dispatcher);
    int exitCode = 0;
    try {
        PrepareDataFiles();
        GetRefId();
        TdmVelmora data;
        TfrmLoadProgress loadProgress;
        TfrmMainClient mainWindow(data, loadProgress);
        mainWindow.show();
        exitCode = application.exec();
        // Stops the engine while the window still exists, then joins the workers.
        mainWindow.StopEngine();
        GetThreadPool().Shutdown();
    } catch (const EVelmoraError& error) {
        return StartUpFailed(StartUpFailureMessage(error));
    }
    return exitCode;
}

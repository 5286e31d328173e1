#pragma once
// How much memory this process may still take. Qt's containers do not check what the system gives
// them: an allocation refused inside one is used as if it had been made, and the program dies. Work
// that grows with the data (a report read and laid out page by page) therefore looks before it goes
// on, and stops while there is still room to tell the user why.

#include <QtGlobal>

namespace Memoria {

// What is kept free for the work to stop cleanly and say so: Qt's painter, for one, waits for threads
// it could not start.
inline constexpr qint64 Reserva = 128LL * 1024 * 1024;

// Bytes this process may still take: the least of what its address-space limit (setrlimit) leaves
// and of what the system has available; -1 when neither is known.
qint64 folga();

// Raises std::bad_alloc, as a refused allocation would, when less than `reserva` is left.
void confereFolga(qint64 reserva = Reserva);

} // namespace Memoria

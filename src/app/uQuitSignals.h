#pragma once

// Makes SIGTERM, SIGINT and SIGHUP end the program the normal way: the handler only writes the signal to a pipe,
// and the event loop, reading it, leaves exec() with exit code 0, so that every destructor runs (the lock and the
// socket are removed). Call once, after the application object is made; false when the pipe cannot be made.
bool QuitOnTerminationSignals();

// The four exports the host application calls. Filled in with the library core.

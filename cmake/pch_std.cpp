// Carrier of the standard library's precompiled header, which the libraries reuse.

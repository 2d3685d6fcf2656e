# The Linux widget set and the quorvel executable.

#!/bin/sh
# A helper that never answers: the file-manager extension must give up on it.
exec sleep 60

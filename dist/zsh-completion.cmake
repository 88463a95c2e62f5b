# Makes zsh's completion file (_sfxtool) from its template and the bash
# completion it carries (cmake -DBASH=... -DZSH=... -DOUT=... -P).
file(READ "${BASH}" bash)
file(READ "${ZSH}" zsh)
string(REPLACE "@SFXED_BASH_COMPLETION@\n" "${bash}" zsh "${zsh}")
file(WRITE "${OUT}" "${zsh}")

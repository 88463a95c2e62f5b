; ASMPLAY.COM of tests/scripts/dosbox_player.sh: plays effect EFFECT of the
; include that sfxtool asm made of the test's bank (labels test_...), with
; nothing but its routines: init, play, waits its length in BIOS timer
; ticks, key-off, exit.
bits 16
org 0x100

start:
    call test_init
    mov bx, EFFECT
    call test_play
    call test_length
    ; ticks of 54.9 ms, and one more for the tick under way
    xor dx, dx
    mov cx, 54
    div cx
    add ax, 2
    mov cx, ax
    push es
    mov ax, 0x40
    mov es, ax
    mov dx, [es:0x6C]
.tick:
    mov ax, [es:0x6C]
    cmp ax, dx
    je .tick
    mov dx, ax
    loop .tick
    pop es
    mov bx, EFFECT
    call test_stop
    mov ax, 0x4C00
    int 0x21

%include "TEST.INC"

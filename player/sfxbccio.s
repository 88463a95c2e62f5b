! Port I/O for bcc, whose library has no inp and outp: assemble and link
! this file with a program built by bcc -Md (as86 syntax, small model,
! arguments on the stack, result in AX).
!
!     void sfxBccOut(port, value)    writes the low byte of value to port
!     unsigned int sfxBccIn(port)    reads a byte from port

.text

export _sfxBccOut
_sfxBccOut:
	push	bp
	mov	bp,sp
	mov	dx,4[bp]
	mov	al,6[bp]
	out	dx,al
	pop	bp
	ret

export _sfxBccIn
_sfxBccIn:
	push	bp
	mov	bp,sp
	mov	dx,4[bp]
	in	al,dx
	xor	ah,ah
	pop	bp
	ret

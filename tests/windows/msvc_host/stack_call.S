# StackCall: calls a function with its arguments pushed from a stack
# pointer of a chosen alignment and reports whether the callee left the
# stack pointer where its calling convention says it must.
#
#   uint32_t __cdecl StackCall(StackCallSpec* spec)   (stack_call.h)
#
# The call instruction runs with ESP = spec->misalign (mod 16). A thiscall
# callee (spec->calleePops = 1) must return with ESP just above its
# arguments, a cdecl one with ESP at them. spec->espDelta receives the
# difference from that (0 when right), spec->edx the callee's EDX; EAX is
# returned. ESP is then restored from ESI (callee-saved in every
# convention), so a callee that leaves ESP wrong cannot take this function
# down with it.
#
# StackCallSpec offsets: 0 function, 4 this (ECX), 8 args, 12 count,
# 16 misalign, 20 calleePops, 24 espDelta, 28 edx.

        # No exception handlers here: the object is safe for /safeseh.
        .def    @feat.00; .scl 3; .type 0; .endef
        .globl  @feat.00
        .set    @feat.00, 1

        .text
        .globl  _StackCall
        .def    _StackCall; .scl 2; .type 32; .endef
_StackCall:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    8(%ebp), %ebx           # spec (EBX, ESI, EDI survive the call)
        movl    %esp, %esi              # our own stack pointer, to come back to

        # target: below our frame by 64 bytes and the arguments, rounded
        # down to 16, then misalign added: the ESP at the call instruction.
        movl    12(%ebx), %ecx
        leal    (,%ecx,4), %eax
        movl    %esp, %edx
        subl    $64, %edx
        subl    %eax, %edx
        andl    $-16, %edx
        subl    $16, %edx
        addl    16(%ebx), %edx
        leal    (%edx,%ecx,4), %edi     # EDI = ESP before the arguments
        movl    %edi, %esp

        movl    8(%ebx), %eax           # push args[count-1] .. args[0]
.Lpush:
        testl   %ecx, %ecx
        jz      .Lcall
        decl    %ecx
        pushl   (%eax,%ecx,4)
        jmp     .Lpush
.Lcall:
        movl    4(%ebx), %ecx
        call    *(%ebx)

        movl    %edx, 28(%ebx)
        movl    %esp, %ecx
        subl    %edi, %ecx              # ESP - (ESP before the arguments)
        cmpl    $0, 20(%ebx)
        jne     .Lstore
        movl    12(%ebx), %edx          # cdecl: it should be at the arguments
        leal    (%ecx,%edx,4), %ecx
.Lstore:
        movl    %ecx, 24(%ebx)
        movl    %esi, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret

# StackPointerBeforeCall: cdecl, no arguments; returns the ESP its caller
# had at the call instruction, so that the host can check StackCall's
# alignment itself.
        .globl  _StackPointerBeforeCall
        .def    _StackPointerBeforeCall; .scl 2; .type 32; .endef
_StackPointerBeforeCall:
        leal    4(%esp), %eax
        ret
